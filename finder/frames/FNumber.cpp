/*
 * Reads an f-number with or without its prefix and writes one back as text; the parser sets its
 * output only on success.
 */
#include "finder/frames/FNumber.h"

#include <charconv>
#include <cstdio>
#include <string_view>

const char F_NUMBER_FORM[] = "an f-number from 0.5 to 128 (such as 2.8 or f/8)";

bool ParseFNumber(const std::string& text, double& fNumber) {
  std::string_view number(text);
  // A bare "f/" keeps its prefix and then fails as a number.
  if (number.size() > 2 && (number[0] == 'f' || number[0] == 'F') && number[1] == '/') number.remove_prefix(2);
  // from_chars takes no sign but '-', and no spaces: "+8" and " 8" are refused.
  if (number.empty() || number[0] == '-') return false;
  double value = 0;
  const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (fault != std::errc() || end != number.data() + number.size()) return false;
  // Negated so that "nan", which from_chars reads, fails both comparisons and is refused.
  if (!(value >= MIN_F_NUMBER && value <= MAX_F_NUMBER)) return false;
  fNumber = value;
  return true;
}

std::string FNumberText(double fNumber) {
  char text[32];
  std::snprintf(text, sizeof text, "f/%.3g", fNumber);
  return text;
}
