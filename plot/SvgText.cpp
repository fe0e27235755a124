/*
 * Turns text and numbers into strings that can go straight into SVG. Coordinate is for positions
 * and yields plain ASCII digits, while AxisNumber is for people and may yield a Unicode minus,
 * which SVG wouldn't read as a number.
 */
#include "plot/SvgText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Without the cast, the bytes of UTF-8 characters would be negative where char is signed,
        // and turn into spaces.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string Coordinate(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  // The point stops the stripping of zeros, so 100.00 becomes 100 and not 1.
  if (text.back() == '.') text.pop_back();
  // A small negative such as -0.001 prints as -0.00 and is stripped to -0.
  if (text == "-0") text = "0";
  return text;
}

std::string AxisNumber(double value) {
  if (!std::isfinite(value)) return "?";
  if (std::fabs(value) < 1e-12) return "0";
  char buffer[40];
  if (std::fabs(value) >= 1e6) {
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
  } else {
    // The fewest decimals that give the value back to 6 significant digits.
    for (int decimals = 0; decimals <= 9; ++decimals) {
      // For 0.25, no decimals and one decimal are both too far off, so two are kept.
      std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
      if (std::fabs(std::strtod(buffer, nullptr) - value) <= std::fabs(value) * 1e-6) break;
    }
  }
  std::string text = buffer;
  if (text[0] == '-') text = "\xE2\x88\x92" + text.substr(1);
  return text;
}
