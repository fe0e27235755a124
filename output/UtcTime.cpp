/*
 * Breaks the time down as UTC and formats it; a result too long for the buffer gives an empty
 * string.
 */
#include "output/UtcTime.h"

std::string FormatUtc(std::time_t when, const char* format) {
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &when);
#else
  gmtime_r(&when, &utc);
#endif
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &utc);
  return std::string(text, length);
}
