// Runs Norrith.exe beside the simulated camera library and drives its dialog
// from outside, as a user would: clicks, typing, message boxes.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// One call the simulated library logged.
struct LoggedCall {
  std::string function;
  std::string line;  // the whole log line
  // The value of `key=` on the line, or "" when absent.
  std::string Arg(const std::string& key) const;
  // The status after "->", or -1 when the line has none.
  long long Status() const;
};

// Every call in a call log of the simulated library, in order.
std::vector<LoggedCall> ReadLoggedCalls(const std::string& logPath);
// The calls of one function.
std::vector<LoggedCall> CallsNamed(const std::vector<LoggedCall>& calls, const std::string& function);
// Camera handles that the calls opened and did not close.
int OpenHandlesIn(const std::vector<LoggedCall>& calls);

// A message box owned by the dialog.
struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::string text;
  std::string caption;
  std::vector<int> buttons;  // ids in window order: IDOK, IDCANCEL, IDYES, IDNO
  int defaultButton = 0;
  // Which system icon it is cannot be told from another process here: each
  // process loads its own copy, and its bits are not readable from outside.
  bool hasIcon = false;
};

// A click whose handler runs until its message boxes are answered.
class PendingClick {
 public:
  PendingClick(HWND button);
  ~PendingClick();
  bool WaitDone(std::chrono::milliseconds timeout = 10s);
  bool Done() const { return done_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> done_;
  std::thread thread_;
};

// Where the session puts Tavlin.dll: beside Norrith.exe as shipped, nowhere,
// only in the working folder (where a planted copy would sit), or a library
// lacking most exports beside it.
enum class LibraryPlacement { Beside, Absent, WorkingFolderOnly, Incomplete };

// A Norrith.exe already in its folder (an unpacked release, say), and the
// simulated cameras' file it is to use.
struct InstalledNorrith {
  std::string programFolder;
  std::string descriptionPath;
};

class NorrithSession {
 public:
  // Copies Norrith.exe into a folder of this session's own, writes
  // `description` as the simulated cameras' file there, then starts Norrith
  // and waits for its dialog.
  // `tempFolder` (UTF-8), when given, is Norrith's TEMP and TMP; this process keeps its own.
  explicit NorrithSession(const std::string& description, LibraryPlacement placement = LibraryPlacement::Beside,
                          const std::string& tempFolder = "");
  // Starts that Norrith.exe where it is, with whatever library lies beside it.
  explicit NorrithSession(const InstalledNorrith& installed);
  ~NorrithSession();  // closes the dialog, or kills Norrith and fails

  bool Started() const { return dialog_ != nullptr; }
  HWND Dialog() const { return dialog_; }
  HWND Item(int id) const { return ::GetDlgItem(dialog_, id); }
  const std::string& Folder() const { return folder_; }
  const std::string& DescriptionPath() const { return descriptionPath_; }
  // %LOCALAPPDATA% of the started Norrith, and the table backups saved under it.
  std::string LocalAppData() const;
  std::vector<std::string> Backups() const;

  std::string Text(int id) const;
  // Any window's text, asked across processes.
  static std::string TextOf(HWND window);
  void SetEditText(const std::string& text) const;
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  HWND Focus() const;
  // The edit box's selection, as far as EM_GETSEL's packed result tells it.
  std::pair<int, int> Selection() const;

  // Waits until the dialog has handled everything posted to it so far.
  bool Settle() const;
  // Polls `done` until it holds or the time is up.
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s);

  // Clicks an enabled button; false (and no click) when it is disabled.
  std::unique_ptr<PendingClick> Click(int id) const;
  // Clicks and expects the command to end without any message box.
  bool ClickQuietly(int id) const;

  // The topmost message box owned by the dialog, waiting for one to appear.
  bool WaitForMessageBox(MessageBoxInfo& box, std::chrono::milliseconds timeout = 5s) const;
  // The same for a box owned by another of Norrith's windows.
  static bool WaitForMessageBoxOf(HWND owner, MessageBoxInfo& box, std::chrono::milliseconds timeout = 5s);
  bool AnyMessageBox() const;
  static void Answer(const MessageBoxInfo& box, int buttonId);

  // Rewrites the simulated cameras' file (atomically), as a person would.
  void RewriteDescription(const std::string& description) const;
  // Runs camsim.exe with these arguments against this session's file.
  int RunCamsim(const std::string& arguments) const;

  std::vector<LoggedCall> Calls() const;
  std::vector<LoggedCall> CallsOf(const std::string& function) const;
  // Waits until the log holds at least `count` calls of `function`.
  bool WaitForCalls(const std::string& function, std::size_t count, std::chrono::milliseconds timeout = 5s) const;
  // Camera handles that were opened and are not closed yet.
  int OpenHandles() const;

  // Ends the dialog as the user does: a posted close (SC_CLOSE or Esc).
  bool CloseWithCloseBox();
  bool CloseWithEscape();
  bool WaitForExit(std::chrono::milliseconds timeout = 10s);

 private:
  // This session's own folder, fresh, with an empty working folder in it.
  void MakeFolder();
  std::string WorkFolder() const;
  void Start(const std::string& exe);

  std::string folder_;
  std::string tempFolder_;
  std::string descriptionPath_;
  std::string logPath_;
  PROCESS_INFORMATION process_{};
  HWND dialog_ = nullptr;
  bool exited_ = false;
};

// UTF-8 to UTF-16, for the wide functions.
std::wstring WideText(const std::string& utf8);

// The folder holding this test program, Norrith.exe, Tavlin.dll and camsim.exe.
std::string ProgramFolder();

// A file's bytes as they are on disk (UTF-8 path); empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
