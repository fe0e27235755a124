#include "finder/result/FigureText.h"

#include <cmath>
#include <cstdio>

std::string FigureText(double value) {
  char buffer[48];
  // From 999.5 up "%.3g" rounds to 1e+03 and beyond.
  std::snprintf(buffer, sizeof buffer, std::fabs(value) >= 999.5 ? "%.0f" : "%.3g", value);
  return buffer;
}

std::string PercentText(double fraction) { return FigureText(100.0 * fraction) + " %"; }
