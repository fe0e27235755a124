// Used by scripts/run on a virtual display: waits for Norrith's dialog by its
// caption and, if asked, puts a table on the detected camera and reads it
// back into the box, so the screenshot shows a table read from the camera.
// Runs in the same Wine desktop as Norrith; its result goes to a file
// ("ok", or "error: <why>") because the desktop's program cannot hand back an
// exit code. With `find FOLDER` it opens the find dialog from the system
// menu, adds the folder's dark-*.pgm and flat-*.pgm frames and runs Find, so
// the screenshot shows the find dialog with its result.
//   norrith_run_driver <result file> <seconds> [table | find FOLDER]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameRows.h"
#include "app/NorrithVersion.h"
#include "app/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

// The table the screenshot shows: pixels, a column, a row and a cluster.
const char K_TABLE[] =
    "5, 49, 1, 1\r\n10, 20, 1, 1\r\n100, 0, 1, 1536\r\n0, 800, 2048, 1\r\n640, 480, 3, 3\r\n2047, 1535, 1, 1\r\n";

bool WaitFor(Clock::time_point deadline, bool (*done)(HWND), HWND window) {
  while (!done(window)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

HWND FindDialog() {
  HWND dialog = ::FindWindowA("#32770", NORRITH_CAPTION);
  return dialog != nullptr && ::IsWindowVisible(dialog) ? dialog : nullptr;
}

bool ReadEnabled(HWND dialog) { return ::IsWindowEnabled(::GetDlgItem(dialog, IDC_READ)) != FALSE; }
// GetWindowTextLength does not reach another process's edit box; the message does.
bool BoxFilled(HWND dialog) {
  return ::SendMessageA(::GetDlgItem(dialog, IDC_DEFECT_EDIT), WM_GETTEXTLENGTH, 0, 0) > 0;
}

// Sends the button's command to the dialog, as the button itself would, and
// waits for its handler; false if it never ends (a message box waiting for an
// answer). No mouse messages are involved, so nothing depends on the pointer
// or on capture on the virtual display.
bool Click(HWND dialog, int id) {
  DWORD_PTR ignored = 0;
  const WPARAM command = MAKEWPARAM(id, BN_CLICKED);
  const LPARAM button = reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id));
  return ::SendMessageTimeoutA(dialog, WM_COMMAND, command, button, SMTO_ABORTIFHUNG, 10000, &ignored) != 0;
}

// The frames named like camsim's, in name order.
std::vector<std::string> FramesIn(const std::string& folder, const char* pattern) {
  std::vector<std::string> paths;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return paths;
  do {
    paths.push_back(folder + "\\" + found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  std::sort(paths.begin(), paths.end());
  return paths;
}

HWND FindFindDialog(HWND owner) {
  HWND found = ::FindWindowA("#32770", "Find defects in frames");
  return found != nullptr && ::GetWindow(found, GW_OWNER) == owner && ::IsWindowVisible(found) ? found : nullptr;
}

bool ResultShown(HWND find) { return ::IsWindowEnabled(::GetDlgItem(find, IDC_FIND_USE_TABLE)) != FALSE; }

std::string DriveFind(HWND dialog, Clock::time_point deadline, const std::string& folder) {
  const std::vector<std::string> darks = FramesIn(folder, "dark-*.pgm");
  const std::vector<std::string> flats = FramesIn(folder, "flat-*.pgm");
  if (darks.empty()) return "no dark-*.pgm frames in " + folder;
  ::PostMessageA(dialog, WM_SYSCOMMAND, IDM_FIND_DEFECTS, 0);
  HWND find = nullptr;
  while ((find = FindFindDialog(dialog)) == nullptr) {
    if (Clock::now() >= deadline) return "the system menu's entry opened no find dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Rows as the dialog shows them: the name, then the folder.
  for (const std::string& path : darks) {
    const std::string row = FrameRow(path);
    ::SendMessageA(::GetDlgItem(find, IDC_FIND_DARK_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  for (const std::string& path : flats) {
    const std::string row = FrameRow(path);
    ::SendMessageA(::GetDlgItem(find, IDC_FIND_FLAT_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  ::PostMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_FIND_RUN, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(find, IDC_FIND_RUN)));
  if (!WaitFor(deadline, &ResultShown, find)) return "the find dialog showed no result";
  ::SetForegroundWindow(find);
  return "ok";
}

std::string Drive(int seconds, bool table, const std::string& findFolder) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  HWND dialog = nullptr;
  while ((dialog = FindDialog()) == nullptr) {
    if (Clock::now() >= deadline) return "no window \"" NORRITH_CAPTION "\" appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::SetForegroundWindow(dialog);  // drawn as the active window
  if (!findFolder.empty()) return DriveFind(dialog, deadline, findFolder);
  if (!table) return "ok";
  if (!WaitFor(deadline, &ReadEnabled, dialog)) return "no camera was detected";
  HWND edit = ::GetDlgItem(dialog, IDC_DEFECT_EDIT);
  ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(K_TABLE));
  if (!Click(dialog, IDC_OVERWRITE)) return "Overwrite did not finish (a message box?)";
  ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
  if (!Click(dialog, IDC_READ)) return "Read did not finish (a message box?)";
  if (!WaitFor(deadline, &BoxFilled, dialog)) return "Read left the box empty";
  // Focus on Read, as after a click by hand.
  ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDC_READ)), TRUE);
  ::SetForegroundWindow(dialog);
  return "ok";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: norrith_run_driver <result file> <seconds> [table | find FOLDER]\n");
    return 2;
  }
  const std::string mode = argc > 3 ? argv[3] : "";
  const std::string result = Drive(std::atoi(argv[2]), mode == "table", mode == "find" && argc > 4 ? argv[4] : "");
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s%s\n", result == "ok" ? "" : "error: ", result.c_str());
  std::fclose(out);
  return result == "ok" ? 0 : 1;
}
