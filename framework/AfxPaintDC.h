/*
 * Holds a window's paint device context for one scope; the window object must outlive it, because
 * the destructor reads its handle.
 */
#pragma once

#include "framework/AfxWin.h"

// Paints a window between BeginPaint and EndPaint.
class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window) : m_window(window) { m_hDC = ::BeginPaint(window->m_hWnd, &m_ps); }
  ~CPaintDC() { ::EndPaint(m_window->m_hWnd, &m_ps); }
  // A copy would call EndPaint twice for one BeginPaint.
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

  HDC m_hDC;
  PAINTSTRUCT m_ps{};

 private:
  CWnd* m_window;
};
