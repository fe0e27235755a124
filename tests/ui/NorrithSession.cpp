/*
 * Each session gets its own folder with the log and the started program's working folder. The
 * paths of the camera file and the log reach the new process through environment variables. From
 * then on the test has two views of it: windows, found by enumeration and questioned with
 * messages, and the call log, read again from the start at each query. Nothing signals the test
 * when something changes, so waits poll through WaitUntil. Clicks block their sender, so
 * PendingClick sends them from a thread of its own while the test answers boxes. The destructor
 * closes the dialog, waits for the process and only then deletes the folder.
 */
#include "tests/ui/NorrithSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/NorrithVersion.h"

namespace {

constexpr char K_DIALOG_CAPTION[] = NORRITH_CAPTION;

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// Writes a neighbouring ".new" file and renames it over the target, so a program reading the path
// meets the old text or the new, not a half-written file. The inner scope closes the stream first:
// that flushes the text, and Windows would refuse to move a file still open here.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out) return false;
  }
  return ::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

struct FindDialog {
  DWORD processId;
  HWND found;
};

// Called by EnumWindows for each top-level window; FALSE ends the search at the first match. The
// process id is compared as well as the caption, so another running Norrith is not taken for this
// one.
BOOL CALLBACK FindDialogProc(HWND hwnd, LPARAM lParam) {
  auto* find = reinterpret_cast<FindDialog*>(lParam);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  char title[64] = {};
  ::GetWindowTextA(hwnd, title, sizeof(title));
  if (pid == find->processId && std::string(title) == K_DIALOG_CAPTION) {
    find->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct FindBox {
  HWND owner;
  HWND found;
};

// "#32770" is the window class of system dialogs, message boxes included. The owner tells this
// dialog's boxes from those of other windows.
BOOL CALLBACK FindBoxProc(HWND hwnd, LPARAM lParam) {
  auto* find = reinterpret_cast<FindBox*>(lParam);
  char cls[16] = {};
  ::GetClassNameA(hwnd, cls, sizeof(cls));
  if (std::string(cls) == "#32770" && ::GetWindow(hwnd, GW_OWNER) == find->owner && ::IsWindowVisible(hwnd)) {
    find->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Sends the messages itself because GetWindowText does not fetch a control's text from another
// process. WM_GETTEXT counts the closing null in the size it is given but not in its result: for
// "work" the buffer is 5, copied is 4 and the string is cut back to 4.
std::string WindowText(HWND hwnd) {
  const LRESULT length = ::SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = ::SendMessageA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

// Keeps the folder names of several sessions in one test process apart. It is a plain int, so
// sessions must be created on one thread.
int g_sessionNumber = 0;

}  // namespace

// A file that does not exist reads as empty, so a log not yet written simply means no calls.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// UTF-8 never has fewer bytes than the UTF-16 result has units, so the input's size is room
// enough. The extra unit keeps &wide[0] usable for empty input, which comes back empty.
std::wstring WideText(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                           static_cast<int>(wide.size()));
  wide.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return wide;
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, length);
  return full.substr(0, full.find_last_of("\\/"));
}

// The space in front makes the key match as a whole word: asking for "kind" does not find
// "otherkind=". The value ends at the next space or the end of the line, so " kind=1 " gives "1".
std::string LoggedCall::Arg(const std::string& key) const {
  const std::string needle = " " + key + "=";
  const std::size_t at = line.find(needle);
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + needle.size();
  const std::size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Skips the three characters of "-> " and reads the number behind them: "-> 0" gives 0.
long long LoggedCall::Status() const {
  const std::size_t arrow = line.find("-> ");
  if (arrow == std::string::npos) return -1;
  return std::atoll(line.c_str() + arrow + 3);
}

// The thread holds its own reference to the flag and no pointer to this object. The flag is set
// once the send returns, which is after the handler or after the 60 second limit.
PendingClick::PendingClick(HWND button) : done_(std::make_shared<std::atomic<bool>>(false)) {
  auto done = done_;
  // BM_CLICK is sent, so this thread waits for the whole handler, message
  // boxes included, while the test answers them.
  thread_ = std::thread([button, done] {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, 60000, &result);
    done->store(true);
  });
}

// Destroying a thread that is still joinable would end the test program, so this blocks until the
// send returns. Answer the click's message boxes before letting it go out of scope.
PendingClick::~PendingClick() {
  if (thread_.joinable()) thread_.join();
}

bool PendingClick::WaitDone(std::chrono::milliseconds timeout) {
  return NorrithSession::WaitUntil([this] { return done_->load(); }, timeout);
}

void NorrithSession::MakeFolder() {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  // GetTempPath ends its result with a backslash, so none is added. Process 312 names its first
  // session's folder "norrith-ui-312-1".
  folder_ = std::string(temp) + "norrith-ui-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(++g_sessionNumber);
  // Wine reuses process ids: a folder of an earlier run may be there.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  ::CreateDirectoryA(folder_.c_str(), nullptr);
  ::CreateDirectoryA(WorkFolder().c_str(), nullptr);
  logPath_ = Join(folder_, "calls.log");
}

std::string NorrithSession::WorkFolder() const { return Join(folder_, "work"); }

std::string NorrithSession::LocalAppData() const { return Join(folder_, "local"); }

std::vector<std::string> NorrithSession::Backups() const {
  std::vector<std::string> paths;
  std::error_code error;
  // With the error argument a missing folder yields an empty list instead of an exception. The
  // order of the entries is unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(LocalAppData() + "\\Norrith\\backups", error))
    paths.push_back(entry.path().string());
  return paths;
}

// The files must be in place before Start launches the program. Failures are EXPECTs because
// gtest's fatal assertions cannot be used in a constructor.
NorrithSession::NorrithSession(const std::string& description, LibraryPlacement placement,
                               const std::string& tempFolder)
    : tempFolder_(tempFolder) {
  MakeFolder();
  const std::string programFolder = Join(folder_, "program");
  const std::string workFolder = WorkFolder();
  ::CreateDirectoryA(programFolder.c_str(), nullptr);

  const std::string bin = ProgramFolder();
  const std::string exe = Join(programFolder, "Norrith.exe");
  EXPECT_TRUE(::CopyFileA(Join(bin, "Norrith.exe").c_str(), exe.c_str(), FALSE));
  // Absent copies nothing, yet the test program's folder, with its Tavlin.dll, is still on the
  // PATH set below. Norrith must not pick it up from there.
  if (placement == LibraryPlacement::Beside) {
    EXPECT_TRUE(::CopyFileA(Join(bin, "Tavlin.dll").c_str(), Join(programFolder, "Tavlin.dll").c_str(), FALSE));
  } else if (placement == LibraryPlacement::Incomplete) {
    EXPECT_TRUE(
        ::CopyFileA(Join(bin, "TavlinIncomplete.dll").c_str(), Join(programFolder, "Tavlin.dll").c_str(), FALSE));
  } else if (placement == LibraryPlacement::WorkingFolderOnly) {
    EXPECT_TRUE(::CopyFileA(Join(bin, "Tavlin.dll").c_str(), Join(workFolder, "Tavlin.dll").c_str(), FALSE));
  }

  descriptionPath_ = Join(folder_, "cameras.txt");
  EXPECT_TRUE(WriteFileAtomically(descriptionPath_, description));
  ::SetEnvironmentVariableA("PATH", (bin + ";" + workFolder).c_str());  // a planted copy must stay unused
  Start(exe);
}

// Copies nothing and leaves PATH alone. The description stays at the caller's path, while log,
// working folder and LOCALAPPDATA are still this session's own.
NorrithSession::NorrithSession(const InstalledNorrith& installed) {
  MakeFolder();
  descriptionPath_ = installed.descriptionPath;
  Start(Join(installed.programFolder, "Norrith.exe"));
}

// The child inherits this process's environment as it is at CreateProcess, so the variables must
// be set before that call. Those not put back stay set here until the next session overwrites
// them.
void NorrithSession::Start(const std::string& exe) {
  // Backups of the camera's table go to this session's own folder.
  ::CreateDirectoryA(LocalAppData().c_str(), nullptr);
  ::SetEnvironmentVariableA("LOCALAPPDATA", LocalAppData().c_str());
  ::SetEnvironmentVariableA("TAVLIN_SIM_CONFIG", descriptionPath_.c_str());
  ::SetEnvironmentVariableA("TAVLIN_SIM_LOG", logPath_.c_str());
  // Norrith's temporary folder, given in its environment only.
  std::vector<std::pair<const wchar_t*, std::wstring>> kept;
  if (!tempFolder_.empty()) {
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
      wchar_t value[MAX_PATH + 1] = {};
      ::GetEnvironmentVariableW(name, value, MAX_PATH);
      kept.emplace_back(name, value);
      ::SetEnvironmentVariableW(name, WideText(tempFolder_).c_str());
    }
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  // The quotes keep a path with spaces together as one argument. CreateProcess takes a non-const
  // buffer here, hence a string of its own.
  std::string commandLine = "\"" + exe + "\"";
  const BOOL started = ::CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        WorkFolder().c_str(), &startup, &process_);
  // Done before the check for failure, so TEMP and TMP are restored on both paths.
  for (const auto& [name, value] : kept) ::SetEnvironmentVariableW(name, value.c_str());
  // process_ then still has a null handle, by which the destructor knows there is nothing to end.
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe << ": error " << ::GetLastError();
    return;
  }
  ::WaitForInputIdle(process_.hProcess, 10000);
  // The result is not needed: on a timeout dialog_ is left null, and Started() reports that. Tests
  // should assert Started() before using the dialog.
  WaitUntil(
      [this] {
        FindDialog find{process_.dwProcessId, nullptr};
        ::EnumWindows(&FindDialogProc, reinterpret_cast<LPARAM>(&find));
        dialog_ = find.found;
        return dialog_ != nullptr;
      },
      15s);
  if (dialog_ == nullptr) ADD_FAILURE() << "Norrith's dialog did not appear";
}

// Boxes go first because the dialog is disabled while one is up. One answer may bring up another
// box, so up to five rounds are made.
NorrithSession::~NorrithSession() {
  if (process_.hProcess == nullptr) return;
  if (!exited_) {
    // Answer whatever box is still up, then close the dialog.
    for (int i = 0; i < 5 && AnyMessageBox(); ++i) {
      MessageBoxInfo box;
      if (WaitForMessageBox(box, 1s)) ::PostMessageA(box.hwnd, WM_CLOSE, 0, 0);
      ::Sleep(50);
    }
    if (dialog_ != nullptr) ::PostMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (!WaitForExit(10s)) {
      ADD_FAILURE() << "Norrith did not end; killing it";
      ::TerminateProcess(process_.hProcess, 1);
      ::WaitForSingleObject(process_.hProcess, 5000);
    }
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
  // Any failure in the current test keeps the folder, with its log and files, for inspection.
  // Deletion has to follow the end of the process, which has its program and working folder in
  // there.
  if (!::testing::Test::HasFailure()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string NorrithSession::Text(int id) const { return WindowText(Item(id)); }

std::string NorrithSession::TextOf(HWND window) { return WindowText(window); }

void NorrithSession::SetEditText(const std::string& text) const {
  HWND edit = Item(1002);
  ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// GetFocus would only tell of the calling thread's windows, so the dialog's thread is asked by id.
HWND NorrithSession::Focus() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  if (!::GetGUIThreadInfo(process_.dwThreadId, &info)) return nullptr;
  return info.hwndFocus;
}

std::pair<int, int> NorrithSession::Selection() const {
  const DWORD packed = static_cast<DWORD>(::SendMessageA(Item(1002), EM_GETSEL, 0, 0));
  // The start is in the low 16 bits and the end in the high ones: 0x00050002 is {2, 5}.
  return {LOWORD(packed), HIWORD(packed)};
}

bool NorrithSession::Settle() const {
  DWORD_PTR result = 0;
  // A sent message is handled after what was posted before it only once the
  // queue is read again, so go round twice.
  for (int i = 0; i < 2; ++i) {
    // False means the dialog is gone or gave no answer within 5 seconds. A message box's own loop
    // also handles sent messages, so true does not mean that no box is up.
    if (!::SendMessageTimeoutA(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) return false;
    ::Sleep(20);
  }
  return true;
}

// The condition is tested before the clock, so even a zero timeout looks once. It runs on the
// calling thread, and a slow condition can overrun the limit.
bool NorrithSession::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(10);
  }
}

// Returns while the handler may still be running. Keep the pointer: dropping it at once waits for
// the handler in its destructor.
std::unique_ptr<PendingClick> NorrithSession::Click(int id) const {
  HWND button = Item(id);
  // A disabled button would still run its handler on BM_CLICK here.
  if (button == nullptr || !::IsWindowEnabled(button)) return nullptr;
  return std::make_unique<PendingClick>(button);
}

bool NorrithSession::ClickQuietly(int id) const {
  auto click = Click(id);
  if (!click) return false;
  // Stops at whichever comes first, so an unexpected box is noticed without waiting out the 30
  // seconds.
  const bool finished = WaitUntil([&] { return click->Done() || AnyMessageBox(); }, 30s);
  if (!finished || AnyMessageBox()) return false;
  return click->WaitDone();
}

bool NorrithSession::AnyMessageBox() const {
  FindBox find{dialog_, nullptr};
  ::EnumWindows(&FindBoxProc, reinterpret_cast<LPARAM>(&find));
  return find.found != nullptr;
}

bool NorrithSession::WaitForMessageBox(MessageBoxInfo& box, std::chrono::milliseconds timeout) const {
  return WaitForMessageBoxOf(dialog_, box, timeout);
}

bool NorrithSession::WaitForMessageBoxOf(HWND owner, MessageBoxInfo& box, std::chrono::milliseconds timeout) {
  FindBox find{owner, nullptr};
  if (!WaitUntil(
          [&] {
            find.found = nullptr;
            ::EnumWindows(&FindBoxProc, reinterpret_cast<LPARAM>(&find));
            return find.found != nullptr;
          },
          timeout)) {
    return false;
  }
  // Clears what an earlier wait left in the caller's struct, or its buttons would pile up. On a
  // timeout the struct is left untouched.
  box = MessageBoxInfo();
  box.hwnd = find.found;
  box.caption = WindowText(box.hwnd);
  box.text = WindowText(::GetDlgItem(box.hwnd, 0xFFFF));
  for (HWND child = ::GetWindow(box.hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {};
    ::GetClassNameA(child, cls, sizeof(cls));
    if (std::string(cls) != "Button") continue;
    const int id = ::GetDlgCtrlID(child);
    box.buttons.push_back(id);
    // The low four bits of a button's style hold its type; the other bits are flags and must be
    // masked off before comparing.
    if ((::GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) box.defaultButton = id;
  }
  HWND icon = ::GetDlgItem(box.hwnd, 1088);
  if (icon != nullptr) {
    const HICON shown = reinterpret_cast<HICON>(::SendMessageA(icon, STM_GETICON, 0, 0));
    box.hasIcon = shown != nullptr;
  }
  return true;
}

// Posted, so it returns before the box has closed. Call Settle or WaitDone before checking what
// the answer did.
void NorrithSession::Answer(const MessageBoxInfo& box, int buttonId) {
  ::PostMessageA(box.hwnd, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
}

void NorrithSession::RewriteDescription(const std::string& description) const {
  EXPECT_TRUE(WriteFileAtomically(descriptionPath_, description));
}

// Returns -1 both when the program cannot be started and when it is killed after 20 seconds. The
// arguments are appended as they are, so the caller must quote any that contain spaces.
int NorrithSession::RunCamsim(const std::string& arguments) const {
  const std::string exe = Join(ProgramFolder(), "camsim.exe");
  std::string commandLine = "\"" + exe + "\" --file \"" + descriptionPath_ + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child = {};
  if (!::CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(child.hProcess, 20000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(child.hProcess, &code);
  } else {
    ::TerminateProcess(child.hProcess, 1);
  }
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return static_cast<int>(code);
}

std::vector<LoggedCall> ReadLoggedCalls(const std::string& logPath) {
  std::vector<LoggedCall> calls;
  std::istringstream lines(ReadWholeFile(logPath));
  std::string line;
  while (std::getline(lines, line)) {
    // The file is read as raw bytes, so the carriage return of a Windows line end is still there
    // and would stick to the last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    LoggedCall call;
    call.function = line.substr(0, line.find(' '));
    call.line = line;
    calls.push_back(std::move(call));
  }
  return calls;
}

// Counts rather than pairs handles: two successful opens, one failed open and one close give 1. A
// negative result means more closes than successful opens.
int OpenHandlesIn(const std::vector<LoggedCall>& calls) {
  int open = 0;
  for (const LoggedCall& call : calls) {
    if (call.function == "OpenCamera" && call.Status() == 0) ++open;
    if (call.function == "CloseCamera") --open;
  }
  return open;
}

std::vector<LoggedCall> NorrithSession::Calls() const { return ReadLoggedCalls(logPath_); }

std::vector<LoggedCall> CallsNamed(const std::vector<LoggedCall>& calls, const std::string& function) {
  std::vector<LoggedCall> matching;
  for (const LoggedCall& call : calls) {
    if (call.function == function) matching.push_back(call);
  }
  return matching;
}

std::vector<LoggedCall> NorrithSession::CallsOf(const std::string& function) const {
  return CallsNamed(Calls(), function);
}

// Counts from the start of the log, not from this call. To wait for one more call, pass the number
// already seen plus one.
bool NorrithSession::WaitForCalls(const std::string& function, std::size_t count,
                                  std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return CallsOf(function).size() >= count; }, timeout);
}

int NorrithSession::OpenHandles() const { return OpenHandlesIn(Calls()); }

bool NorrithSession::CloseWithCloseBox() {
  ::PostMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
  return WaitForExit();
}

bool NorrithSession::CloseWithEscape() {
  // The key goes to the control with the focus, as real typing would, and to the dialog itself if
  // none has it.
  HWND target = Focus() != nullptr ? Focus() : dialog_;
  ::PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  ::PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  return WaitForExit();
}

// Remembers the exit so that the destructor skips closing the dialog. After a timeout it may be
// called again.
bool NorrithSession::WaitForExit(std::chrono::milliseconds timeout) {
  if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return false;
  exited_ = true;
  return true;
}
