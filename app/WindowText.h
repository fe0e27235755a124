// A window's text, as the find dialog's parts read their boxes.
#pragma once

#include <string>

#include "framework/AfxWin.h"

inline std::string WindowText(const CWnd& window) {
  const int length = ::GetWindowTextLengthA(window.m_hWnd);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextA(window.m_hWnd, &text[0], length + 1)));
  return text;
}
