/*
 * Formats in two passes: the first only measures, the second writes into a buffer of the measured
 * size.
 */
#include "framework/AfxString.h"

#include <cstdio>

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  va_list measure;
  // The measuring pass uses up its va_list, so it works on a copy and args stays unread for the
  // second.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    m_text.clear();
    return;
  }
  std::string formatted(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&formatted[0], formatted.size(), format, args);
  formatted.resize(static_cast<std::size_t>(length));
  m_text = std::move(formatted);
}
