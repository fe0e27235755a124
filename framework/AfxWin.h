// The thin MFC-style layer over Win32: command targets with declarative
// message maps, windows, and the application object.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "framework/AfxString.h"

class CCmdTarget;
class CWnd;
class CWinApp;

// ---- Message maps -------------------------------------------------------

// A handler is stored as a member of CCmdTarget of one generic type and cast
// back to the signature the entry names before it is called.
using AFX_PMSG = void (CCmdTarget::*)();

enum class AfxSig {
  End,
  v_v,     // void Handler()
  hcur_v,  // HCURSOR Handler()
  l_wl,    // LRESULT Handler(WPARAM, LPARAM)
  v_ul,    // void Handler(UINT, LPARAM)
};

struct AFX_MSGMAP_ENTRY {
  UINT message;            // window message; WM_COMMAND for commands
  UINT code;               // notification code of a command
  UINT id;                 // control or command id of a command
  const UINT* registered;  // registered message, known only at run time
  AfxSig sig;
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* entries;
};

// The casts below change a handler's type for storage only; it is always
// called through its own type again.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class T>
AFX_PMSG AfxPmsg(void (T::*handler)()) {
  return static_cast<AFX_PMSG>(handler);
}
template <class T>
AFX_PMSG AfxPmsg(HCURSOR (T::*handler)()) {
  return reinterpret_cast<AFX_PMSG>(static_cast<HCURSOR (CCmdTarget::*)()>(handler));
}
template <class T>
AFX_PMSG AfxPmsg(LRESULT (T::*handler)(WPARAM, LPARAM)) {
  return reinterpret_cast<AFX_PMSG>(static_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(handler));
}
template <class T>
AFX_PMSG AfxPmsg(void (T::*handler)(UINT, LPARAM)) {
  return reinterpret_cast<AFX_PMSG>(static_cast<void (CCmdTarget::*)(UINT, LPARAM)>(handler));
}
#pragma GCC diagnostic pop

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass = theClass;                                                     \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                    \
  { 0, 0, 0, nullptr, AfxSig::End, nullptr }                                 \
  }                                                                          \
  ;                                                                          \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
  static_assert(sizeof(ThisClass) > 0, "complete class");                    \
  return &map;                                                               \
  }

#define ON_WM_PAINT() {WM_PAINT, 0, 0, nullptr, AfxSig::v_v, AfxPmsg(&ThisClass::OnPaint)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, nullptr, AfxSig::v_v, AfxPmsg(&ThisClass::OnDestroy)},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, nullptr, AfxSig::hcur_v, AfxPmsg(&ThisClass::OnQueryDragIcon)},
#define ON_COMMAND(id, handler) {WM_COMMAND, 0, (id), nullptr, AfxSig::v_v, AfxPmsg(handler)},
#define ON_BN_CLICKED(id, handler) {WM_COMMAND, BN_CLICKED, (id), nullptr, AfxSig::v_v, AfxPmsg(handler)},
#define ON_EN_CHANGE(id, handler) {WM_COMMAND, EN_CHANGE, (id), nullptr, AfxSig::v_v, AfxPmsg(handler)},
#define ON_CBN_SELCHANGE(id, handler) {WM_COMMAND, CBN_SELCHANGE, (id), nullptr, AfxSig::v_v, AfxPmsg(handler)},
#define ON_REGISTERED_MESSAGE(variable, handler) {0, 0, 0, &(variable), AfxSig::l_wl, AfxPmsg(handler)},
#define ON_MESSAGE(message, handler) {(message), 0, 0, nullptr, AfxSig::l_wl, AfxPmsg(handler)},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, nullptr, AfxSig::v_ul, AfxPmsg(&ThisClass::OnSysCommand)},
#define ON_WM_HELPINFO() {WM_HELP, 0, 0, nullptr, AfxSig::l_wl, AfxPmsg(&ThisClass::OnHelpInfo)},

// ---- Command targets ----------------------------------------------------

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  // Runs the handler that this object's map (or a base map) binds to the
  // message. False when none does.
  bool DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  void BeginWaitCursor();
  void EndWaitCursor();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- Menus --------------------------------------------------------------

// A menu the window owns (its system menu): not destroyed here.
class CMenu {
 public:
  explicit CMenu(HMENU menu = nullptr) : m_hMenu(menu) {}

  HMENU m_hMenu;

  HMENU GetSafeHmenu() const { return m_hMenu; }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const char* text = nullptr) {
    return ::InsertMenuA(m_hMenu, position, flags, id, text);
  }
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }
};

// ---- Windows ------------------------------------------------------------

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  HWND GetSafeHwnd() const { return m_hWnd; }
  void Attach(HWND hWnd) { m_hWnd = hWnd; }
  HWND Detach();

  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  HWND SetFocus() { return ::SetFocus(m_hWnd); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  // Centres the window on its owner, or on the work area of its monitor.
  void CenterWindow();
  HICON SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
  }
  // The window's own system menu (revert: the system's default again).
  CMenu GetSystemMenu(BOOL revert) const { return CMenu(::GetSystemMenu(m_hWnd, revert)); }
  void DragAcceptFiles(BOOL accept = TRUE) const;
  // A modal message box owned by this window.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const {
    return ::MessageBoxA(m_hWnd, text, caption, type);
  }

 protected:
  // Asks for the system's default handling of the message being handled.
  void Default() { m_defaultRequested = true; }

  void OnPaint() { Default(); }
  void OnDestroy() { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }

  // Runs the message map for one message. False: let the system handle it.
  virtual bool WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  bool m_defaultRequested = false;
};

// ---- Application --------------------------------------------------------

constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;
constexpr UINT ID_HELP = 0xE146;  // 57670

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance() { return 0; }
  virtual int Run();

  // Sets the key under which settings would be kept; nothing is stored.
  void SetRegistryKey(const char* key) { m_registryKey = key; }

  void OnHelp();
  void DoWaitCursor(int change);
  bool IsWaitCursorShown() const { return m_waitCursorCount > 0; }

  HINSTANCE m_hInstance = nullptr;
  CWnd* m_pMainWnd = nullptr;
  CString m_pszAppName;
  CString m_registryKey;
  DWORD m_dwRestartManagerSupportFlags = 0;

  // Called once by the entry point before InitInstance.
  void AttachInstance(HINSTANCE instance);

 private:
  int m_waitCursorCount = 0;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
