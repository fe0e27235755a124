// How the summary, the report and the map write a measured figure: three
// significant digits, and a figure that rounds to 1000 or more whole, never
// in exponent form (a severity of 1000 is "1000", not "1e+03").
#pragma once

#include <string>

std::string FigureText(double value);

// A fraction as a percentage figure: 0.0123 is "1.23 %".
std::string PercentText(double fraction);
