// CString: an 8-bit string with printf-style formatting.
#pragma once

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: converts like the original
  CString(const char* text, int length) : text_(text, static_cast<std::size_t>(length < 0 ? 0 : length)) {}

  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);

  CString& operator+=(const CString& more) { text_ += more.text_; return *this; }
  CString& operator+=(const char* more) { text_ += more; return *this; }
  operator const char*() const { return text_.c_str(); }  // NOLINT: as the original
  const char* GetString() const { return text_.c_str(); }
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  const std::string& Str() const { return text_; }

 private:
  std::string text_;
};
