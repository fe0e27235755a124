// CString: an 8-bit string with printf-style formatting.
#pragma once

#include <cstdarg>
#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_text(text ? text : "") {}  // NOLINT: converts like the original

  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);

  CString& operator+=(const CString& more) {
    m_text += more.m_text;
    return *this;
  }
  CString& operator+=(const char* more) {
    m_text += more;
    return *this;
  }
  operator const char*() const { return m_text.c_str(); }  // NOLINT: as the original
  const char* GetString() const { return m_text.c_str(); }
  bool IsEmpty() const { return m_text.empty(); }

 private:
  std::string m_text;
};
