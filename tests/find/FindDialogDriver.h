// The find dialog of one Norrith session, driven from outside as a person
// would: opened through the system menu, frames put in its lists, clicks posted.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/ui/NorrithSession.h"

class FindDialog {
 public:
  explicit FindDialog(const NorrithSession& session);

  HWND Hwnd() const { return hwnd_; }
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  std::string Text(int id) const { return NorrithSession::TextOf(Item(id)); }
  bool Gone() const { return !::IsWindow(hwnd_); }

  // The frames' rows, as the dialog shows them: name, tab, folder.
  void Add(int listId, const std::vector<std::string>& paths) const;
  std::string Row(int listId, int index) const;
  // Whole rows the list shows at once: its client height over its row height.
  int VisibleRows(int listId) const;
  void RemoveAll(int listId, int removeId) const;
  // Types into a box: its text replaced as a person's typing would.
  void SetText(int id, const std::string& text) const;
  // Posts the click: the dialog never waits for the run, nor does the test.
  bool Click(int id) const;
  bool WaitForResult(std::chrono::milliseconds timeout = 60s) const;

 private:
  HWND hwnd_ = nullptr;
};

// The visible find dialogs owned by that window.
int FindDialogsOf(HWND owner);
// The visible dialogs (file dialogs, boxes) the window owns; those with this caption when one is given.
std::vector<HWND> OwnedDialogs(HWND owner, const char* caption = nullptr);
// Waits for a dialog the window owns; null when none came.
HWND WaitForOwnedDialog(HWND owner);
// Types `path` (UTF-8) into a file dialog's name box, as a person would, and presses its OK.
void ChooseInFileDialog(HWND chooser, const std::string& path);
