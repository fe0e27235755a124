#include "tests/find/FindDialogDriver.h"

#include "app/FrameRows.h"
#include "app/resource.h"

namespace {

constexpr char K_FIND_CAPTION[] = "Find defects in frames";

struct Owned {
  HWND owner;
  const char* caption;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectOwnedDialogs(HWND hwnd, LPARAM lParam) {
  auto* owned = reinterpret_cast<Owned*>(lParam);
  char cls[16] = {};
  ::GetClassNameA(hwnd, cls, sizeof cls);
  char title[64] = {};
  ::GetWindowTextA(hwnd, title, sizeof title);
  if (std::string(cls) == "#32770" && ::GetWindow(hwnd, GW_OWNER) == owned->owner && ::IsWindowVisible(hwnd) &&
      (owned->caption == nullptr || std::string(title) == owned->caption)) {
    owned->found.push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> OwnedDialogs(HWND owner, const char* caption) {
  Owned owned{owner, caption, {}};
  ::EnumWindows(&CollectOwnedDialogs, reinterpret_cast<LPARAM>(&owned));
  return owned.found;
}

HWND WaitForOwnedDialog(HWND owner) {
  HWND found = nullptr;
  NorrithSession::WaitUntil([&] {
    const std::vector<HWND> owned = OwnedDialogs(owner);
    found = owned.empty() ? nullptr : owned.front();
    return found != nullptr;
  });
  return found;
}

void ChooseInFileDialog(HWND chooser, const std::string& path) {
  constexpr int K_FILE_NAME_BOX = 0x47c;
  ::SendMessageW(::GetDlgItem(chooser, K_FILE_NAME_BOX), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(WideText(path).c_str()));
  ::PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(chooser, IDOK)));
}

int FindDialogsOf(HWND owner) { return static_cast<int>(OwnedDialogs(owner, K_FIND_CAPTION).size()); }

FindDialog::FindDialog(const NorrithSession& session) {
  ::PostMessageA(session.Dialog(), WM_SYSCOMMAND, IDM_FIND_DEFECTS, 0);
  NorrithSession::WaitUntil([&] {
    const std::vector<HWND> found = OwnedDialogs(session.Dialog(), K_FIND_CAPTION);
    if (!found.empty()) hwnd_ = found.front();
    return hwnd_ != nullptr;
  });
}

void FindDialog::Add(int listId, const std::vector<std::string>& paths) const {
  // Paths are UTF-8: sent as UTF-16, a name no code page of this process can spell arrives whole.
  for (const std::string& path : paths) {
    const std::wstring row = WideText(FrameRow(path));
    ::SendMessageW(Item(listId), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
}

int FindDialog::VisibleRows(int listId) const {
  RECT client{};
  const LRESULT rowHeight = ::SendMessageW(Item(listId), LB_GETITEMHEIGHT, 0, 0);
  if (!::GetClientRect(Item(listId), &client) || rowHeight <= 0) return 0;
  return static_cast<int>((client.bottom - client.top) / rowHeight);
}

std::string FindDialog::Row(int listId, int index) const {
  // Asked across processes, the row comes back in UTF-16 whichever form is asked for: ask for it so.
  // The dialog may rewrite the row between the two questions (a posted click
  // is handled while a test polls), and LB_GETTEXT takes no buffer size: room
  // for the longest path beyond the length told keeps a row that grew from
  // running past the buffer.
  constexpr std::size_t K_ROOM = 32768;
  const LRESULT length = ::SendMessageW(Item(listId), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return std::string();
  std::wstring wide(static_cast<std::size_t>(length) + 1 + K_ROOM, L'\0');
  const LRESULT copied =
      ::SendMessageW(Item(listId), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&wide[0]));
  wide.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
  std::string text(wide.size() * 3 + 1, '\0');
  text.resize(
      static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0],
                                                     static_cast<int>(text.size()), nullptr, nullptr)));
  return text;
}

void FindDialog::RemoveAll(int listId, int removeId) const {
  ::SendMessageA(Item(listId), LB_SETSEL, TRUE, -1);
  Click(removeId);
}

void FindDialog::SetText(int id, const std::string& text) const {
  ::SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool FindDialog::Click(int id) const {
  if (!Enabled(id)) return false;
  return ::PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))) != FALSE;
}

bool FindDialog::WaitForResult(std::chrono::milliseconds timeout) const {
  return NorrithSession::WaitUntil([&] { return Enabled(IDC_FIND_USE_TABLE) && Enabled(IDC_FIND_RUN); }, timeout);
}
