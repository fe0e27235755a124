// Text for SVG: escaped character data and attribute values, and numbers
// written the way a reader expects them on an axis.
#pragma once

#include <string>
#include <string_view>

// &, <, >, " and ' as entities; bytes below 0x20 other than tab and line
// breaks (not allowed in XML) as a space.
std::string EscapeXml(std::string_view text);

// A coordinate: at most two decimals, no exponent.
std::string Coordinate(double value);

// An axis label: the shortest of up to 6 significant digits, no exponent
// below a million, "-" for a negative sign written as U+2212.
std::string AxisNumber(double value);
