/*
 * Turns a decimal number and its unit into seconds, and seconds back into short text. The number
 * is read digit by digit up to the first other character, and the rest must be exactly a unit,
 * which is how signs, spaces and exponents are refused.
 */
#include "finder/frames/ExposureTime.h"

#include <cmath>
#include <cstdio>

const char EXPOSURE_TIME_FORM[] = "a time above 0 with its unit, such as 2000us, 10ms or 0.5s";

bool ParseExposureTime(const std::string& text, double& seconds) {
  std::size_t digits = 0, decimals = 0;
  bool point = false;
  double value = 0, scale = 1;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    // Leading zeros count too; a double holds any 15-digit whole number exactly.
    if (++digits > 15) return false;
    if (point) {
      ++decimals;
      scale /= 10;
      value += (c - '0') * scale;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  if (digits == 0) return false;
  const std::string unit = text.substr(i);
  double factor = 0;
  if (unit == "s")
    factor = 1;
  else if (unit == "ms")
    factor = 1e-3;
  else if (unit == "us")
    factor = 1e-6;
  else
    return false;
  seconds = value * factor;
  // A relative margin, so that "1us" itself is in range despite rounding.
  return seconds >= MIN_EXPOSURE_SECONDS * (1 - 1e-9) && seconds <= MAX_EXPOSURE_SECONDS;
}

std::string FormatExposureTime(double seconds) {
  char text[48];
  const char* unit = "s";
  double value = seconds;
  if (seconds < 0.01) {
    value = seconds * 1e6;
    unit = "us";
  } else if (seconds < 1) {
    value = seconds * 1e3;
    unit = "ms";
  }
  // %.3g would print 2000 as 2e+03, so values from 100 up are printed as whole numbers.
  std::snprintf(text, sizeof text, std::fabs(value) >= 100 ? "%.0f %s" : "%.3g %s", value, unit);
  return text;
}
