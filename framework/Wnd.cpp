#include "framework/AfxWin.h"

#include <shellapi.h>

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  m_hWnd = nullptr;
  return hWnd;
}

bool CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Handlers may run nested (a message box pumps messages), so the request
  // for default handling belongs to one message only.
  // A click on a disabled button, or on a window a modal box or file dialog
  // has disabled, does nothing: only a posted or sent message could bring it.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam != 0 &&
      (!::IsWindowEnabled(reinterpret_cast<HWND>(lParam)) || !::IsWindowEnabled(m_hWnd))) {
    result = 0;
    return true;
  }
  const bool outer = m_defaultRequested;
  m_defaultRequested = false;
  bool handled = DispatchMessageMap(message, wParam, lParam, result);
  if (!handled && message == WM_COMMAND) {
    // Commands no window handles go to the application, as menus' would.
    if (CWinApp* app = AfxGetApp()) handled = app->DispatchMessageMap(message, wParam, lParam, result);
  }
  if (handled && m_defaultRequested) handled = false;
  m_defaultRequested = outer;
  return handled;
}

void CWnd::CenterWindow() {
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  RECT area;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::DragAcceptFiles(BOOL accept) const { ::DragAcceptFiles(m_hWnd, accept); }
