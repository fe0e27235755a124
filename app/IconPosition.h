#pragma once

// Offset that centres an icon of `iconExtent` in `clientExtent`: half the
// difference, rounded half up while the client is at least as large as the
// icon. A smaller client gives a negative offset (the icon overhangs both
// sides), except for a difference of -1 or -2, which gives 0: the division
// truncates toward zero (a client of 0 for an icon of 32 gives -15).
inline int CentredIconOffset(int clientExtent, int iconExtent) { return (clientExtent - iconExtent + 1) / 2; }
