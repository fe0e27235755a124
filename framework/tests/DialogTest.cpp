// CDialog under Wine: data exchange with many controls, centring by the
// template's position, and F1 reaching the application's help command.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/AfxDialog.h"
#include "framework/tests/FrameworkTestIds.h"

namespace {

// A dialog whose OnInitDialog runs the test's probe, then ends unless told not to.
class ProbeDialog : public CDialog {
 public:
  ProbeDialog(UINT templateId, std::function<void(ProbeDialog&)> probe)
      : CDialog(templateId), m_probe(std::move(probe)) {}

  bool endAfterProbe = true;
  std::vector<std::unique_ptr<CWnd>> controls;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_probe(*this);
    if (endAfterProbe) EndDialog(IDCANCEL);
    return FALSE;
  }

  void DoDataExchange(CDataExchange* pDX) override {
    for (std::size_t i = 0; i < controls.size(); ++i)
      DDX_Control(pDX, IDC_FIRST_OF_MANY + static_cast<int>(i), *controls[i]);
  }

 private:
  std::function<void(ProbeDialog&)> m_probe;
};

TEST(DialogDataExchange, BindsEveryControlAndReleasesEveryOneWithTheWindow) {
  std::vector<bool> bound;
  ProbeDialog dialog(IDD_MANY_CONTROLS, [&](ProbeDialog& d) {
    for (std::size_t i = 0; i < d.controls.size(); ++i)
      bound.push_back(d.controls[i]->m_hWnd != nullptr &&
                      d.controls[i]->m_hWnd == ::GetDlgItem(d.m_hWnd, IDC_FIRST_OF_MANY + static_cast<int>(i)));
  });
  for (int i = 0; i < MANY_CONTROLS; ++i) dialog.controls.push_back(std::make_unique<CWnd>());
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(bound, std::vector<bool>(MANY_CONTROLS, true));
  for (int i = 0; i < MANY_CONTROLS; ++i)
    EXPECT_EQ(dialog.controls[i]->m_hWnd, nullptr) << "control " << i << " still holds its destroyed window";
}

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// Moves every dialog this thread creates to a set place before it appears,
// as a desktop with a panel at its top or left has the system do.
class SystemPlacesDialogsAt {
 public:
  SystemPlacesDialogsAt(int x, int y) {
    place_ = POINT{x, y};
    m_hook = ::SetWindowsHookExA(WH_CBT, &SystemPlacesDialogsAt::Hook, nullptr, ::GetCurrentThreadId());
  }
  ~SystemPlacesDialogsAt() { ::UnhookWindowsHookEx(m_hook); }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
      if (create->lpszClass == MAKEINTATOM(32770) || (create->style & WS_CHILD) == 0) {
        create->x = place_.x;
        create->y = place_.y;
      }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline POINT place_{};
  HHOOK m_hook;
};

// Wine 8 takes SPI_SETWORKAREA but its monitors keep the whole screen as
// their work area, so the system's move into a work area away from the
// corner is made here by a hook.
TEST(DialogCentring, ATemplateAtTheOriginIsCentredWhereverTheSystemFirstPutIt) {
  struct Case {
    const char* name;
    UINT templateId;
    bool centred;
  };
  for (const Case& c : {Case{"at the origin", IDD_AT_ORIGIN, true}, Case{"placed", IDD_PLACED, false}}) {
    SCOPED_TRACE(c.name);
    SystemPlacesDialogsAt panel(37, 23);
    RECT rect{}, area{};
    ProbeDialog dialog(c.templateId, [&](ProbeDialog& d) {
      rect = WindowRect(d.m_hWnd);
      area = WorkAreaOf(d.m_hWnd);
    });
    dialog.DoModal();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const POINT centre{area.left + (area.right - area.left - width) / 2,
                       area.top + (area.bottom - area.top - height) / 2};
    ASSERT_FALSE(centre.x == 37 && centre.y == 23);
    if (c.centred) {
      EXPECT_EQ(rect.left, centre.x);
      EXPECT_EQ(rect.top, centre.y);
    } else {
      EXPECT_FALSE(rect.left == centre.x && rect.top == centre.y) << "a placed template was centred";
      EXPECT_FALSE(rect.left == 0 && rect.top == 0) << "the hook did not move the dialog";
    }
  }
}

// An application that counts its help command and ends the dialog.
class HelpApp : public CWinApp {
 public:
  HelpApp() : CWinApp("FrameworkTest") { AttachInstance(::GetModuleHandleA(nullptr)); }
  int helpCommands = 0;
  HWND dialog = nullptr;

 protected:
  void OnHelpCommand() {
    ++helpCommands;
    ::EndDialog(dialog, IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpApp, CWinApp)
  ON_COMMAND(ID_HELP, &HelpApp::OnHelpCommand)
END_MESSAGE_MAP()

TEST(DialogHelp, F1InAControlReachesTheApplicationsHelpCommand) {
  HelpApp app;
  ProbeDialog dialog(IDD_AT_ORIGIN, [&](ProbeDialog& d) {
    app.dialog = d.m_hWnd;
    HWND edit = ::GetDlgItem(d.m_hWnd, IDC_TEST_EDIT);
    ::SetForegroundWindow(d.m_hWnd);
    ::SetFocus(edit);
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, keys, sizeof(INPUT));
    // A dialog that never hears of help ends anyway.
    ::SetTimer(d.m_hWnd, 1, 5000, [](HWND window, UINT, UINT_PTR, DWORD) { ::EndDialog(window, IDABORT); });
  });
  dialog.endAfterProbe = false;
  EXPECT_EQ(dialog.DoModal(), IDOK) << "F1 never reached the help command";
  EXPECT_EQ(app.helpCommands, 1);
}

}  // namespace
