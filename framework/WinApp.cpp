/*
 * Keeps the current application object within reach of free functions: the constructor registers
 * it and the destructor withdraws it. AttachInstance stores the module handle, which
 * AfxGetResourceHandle then returns, and finds a name if none was given. Run pumps messages until
 * the loop ends and returns what ExitInstance gives.
 */
#include <string>

#include "framework/AfxWin.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetResourceHandle() { return g_app ? g_app->m_hInstance : ::GetModuleHandleA(nullptr); }

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
  // An application constructed later has taken the place, and must keep it when this one goes.
  if (g_app == this) g_app = nullptr;
}

void CWinApp::AttachInstance(HINSTANCE instance) {
  m_hInstance = instance;
  if (!m_pszAppName.IsEmpty()) return;
  // Without a name of its own, the application is called after its file.
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(instance, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short, so the name is left empty.
  std::string name(path, length < MAX_PATH ? length : 0);
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // "C:\tools\view.1.exe" has become "view.1.exe" and now becomes "view.1": only the last dot
  // counts.
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  m_pszAppName = name.c_str();
}

BOOL CWinApp::InitInstance() {
  if (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART) {
    // Restart support only: the program keeps no documents to recover.
    ::RegisterApplicationRestart(L"", 0);
  }
  return TRUE;
}

int CWinApp::Run() {
  MSG msg;
  // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return ExitInstance();
}

void CWinApp::OnHelp() {
  CString text;
  text.Format("No help is installed for %s.", m_pszAppName.GetString());
  ::MessageBoxA(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, text, m_pszAppName, MB_OK | MB_ICONINFORMATION);
}

void CWinApp::DoWaitCursor(int change) {
  m_waitCursorCount += change;
  if (m_waitCursorCount < 0) m_waitCursorCount = 0;
  ::SetCursor(::LoadCursorA(nullptr, m_waitCursorCount > 0 ? IDC_WAIT : IDC_ARROW));
}
