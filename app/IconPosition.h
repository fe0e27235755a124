#pragma once

// Offset that centres an icon of `iconExtent` in `clientExtent`, rounding
// half up; signed, so a client smaller than the icon gives 0, not -1.
inline int CentredIconOffset(int clientExtent, int iconExtent) { return (clientExtent - iconExtent + 1) / 2; }
