// CString: an 8-bit string with printf-style formatting.
#pragma once

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: converts like the original

  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);

  CString& operator+=(const CString& more) {
    text_ += more.text_;
    return *this;
  }
  CString& operator+=(const char* more) {
    text_ += more;
    return *this;
  }
  operator const char*() const { return text_.c_str(); }  // NOLINT: as the original
  const char* GetString() const { return text_.c_str(); }
  bool IsEmpty() const { return text_.empty(); }

 private:
  std::string text_;
};
