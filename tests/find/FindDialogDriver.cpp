#include "tests/find/FindDialogDriver.h"

#include "app/resource.h"

namespace {

constexpr char kFindCaption[] = "Find defects in frames";

struct OwnedDialogs {
  HWND owner;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectFindDialogs(HWND hwnd, LPARAM lParam) {
  auto* find = reinterpret_cast<OwnedDialogs*>(lParam);
  char title[64] = {};
  ::GetWindowTextA(hwnd, title, sizeof title);
  if (::GetWindow(hwnd, GW_OWNER) == find->owner && std::string(title) == kFindCaption && ::IsWindowVisible(hwnd)) {
    find->found.push_back(hwnd);
  }
  return TRUE;
}

std::vector<HWND> OwnedFindDialogs(HWND owner) {
  OwnedDialogs find{owner, {}};
  ::EnumWindows(&CollectFindDialogs, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

}  // namespace

int FindDialogsOf(HWND owner) { return static_cast<int>(OwnedFindDialogs(owner).size()); }

FindDialog::FindDialog(const NorrithSession& session) {
  ::PostMessageA(session.Dialog(), WM_SYSCOMMAND, IDM_FIND_DEFECTS, 0);
  NorrithSession::WaitUntil([&] {
    const std::vector<HWND> found = OwnedFindDialogs(session.Dialog());
    if (!found.empty()) hwnd_ = found.front();
    return hwnd_ != nullptr;
  });
}

void FindDialog::Add(int listId, const std::vector<std::string>& paths) const {
  for (const std::string& path : paths) {
    ::SendMessageA(Item(listId), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  }
}

void FindDialog::RemoveAll(int listId, int removeId) const {
  ::SendMessageA(Item(listId), LB_SETSEL, TRUE, -1);
  Click(removeId);
}

bool FindDialog::Click(int id) const {
  if (!Enabled(id)) return false;
  return ::PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))) != FALSE;
}

bool FindDialog::WaitForResult(std::chrono::milliseconds timeout) const {
  return NorrithSession::WaitUntil([&] { return Enabled(IDC_FIND_USE_TABLE) && Enabled(IDC_FIND_RUN); }, timeout);
}
