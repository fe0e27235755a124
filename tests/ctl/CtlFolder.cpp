/*
 * Gives a test its own folder below the temporary directory and runs programs against the
 * simulated cameras described there. The constructors lay out the folders and write the
 * description; every way of running a program then goes through StartProgram, which makes numbered
 * files for the standard streams, sets the environment and returns a CtlProcess. Its Wait ends the
 * run and turns exit status and files into a CtlResult. The environment is set on the test process
 * itself for the child to inherit, so starts from several threads at once would mix their
 * settings.
 */
#include "tests/ctl/CtlFolder.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/model/DescriptionFile.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// The length of -1 makes the count include the closing null, which is cut off at the end: "abc"
// counts 4 and is resized to 3. Text that is not UTF-8 counts 0; that fails the test, and max
// keeps the buffer at one character so the result is simply empty.
std::wstring Wide(const std::string& utf8) {
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
  EXPECT_GT(length, 0) << "not UTF-8: " << utf8;
  std::wstring wide(static_cast<std::size_t>(std::max(length, 1)), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, &wide[0], length);
  wide.resize(wide.size() - 1);
  return wide;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// program opens it. Binary mode keeps the line ends as given.
void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc) << text;
}

// `write`: made anew for writing; else opened for reading. `reverse` opens it
// the other way round, so that every transfer the program tries fails.
HANDLE InheritableFile(const std::string& path, bool write, bool reverse = false) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // A reversed output is opened with OPEN_EXISTING, so the file has to be there first.
  if (write && reverse) WriteWholeFile(path, "");
  // Input opens for reading and output for writing; reverse flips either one. For output, true !=
  // true gives false, hence a read-only handle on which the program's writes fail.
  const bool writable = write != reverse;
  return ::CreateFileW(Wide(path).c_str(), writable ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write && !reverse ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The first counter keeps several folders of one test process apart, the second the stream files
// of successive starts, whichever folder they belong to.
std::atomic<int> g_folderNumber{0};
std::atomic<int> g_runNumber{0};

}  // namespace

bool UnderEmulatedWine32() {
  const char* wine32 = std::getenv("NORRITH_WINE32");
  return sizeof(void*) == 4 && wine32 != nullptr && std::string(wine32) == "emulated";
}

// Wait clears hProcess once it has closed the handles. A process nobody waited for is ended here,
// so that it does not outlive the test or hold files in the folder about to be removed.
CtlProcess::~CtlProcess() {
  if (process_.hProcess == nullptr) return;
  ::TerminateProcess(process_.hProcess, 1);
  ::WaitForSingleObject(process_.hProcess, 5000);
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

// Uses the process up: its handles are closed on both paths, so call this once and do not ask
// Running afterwards. After a timeout the status stays -1, but whatever the program had written so
// far is still collected.
CtlResult CtlProcess::Wait(std::chrono::milliseconds timeout) {
  CtlResult result;
  if (UnderEmulatedWine32()) timeout *= 5;
  if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    result.status = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    // The counters of an ended process can be read as long as a handle to it is open, so this
    // comes before the handles are closed.
    if (::GetProcessMemoryInfo(process_.hProcess, &memory, sizeof memory)) result.peakMemory = memory.PeakPagefileUsage;
  } else {
    ADD_FAILURE() << "norrithctl did not end in time; killing it";
    ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, 5000);
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
  process_.hProcess = nullptr;
  result.out = ReadWholeFile(outPath_);
  for (const char c : ReadWholeFile(errPath_))
    if (c != '\r') result.err += c;
  return result;
}

void CtlFolder::MakeFolders() {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  folder_ = std::string(temp) + "norrithctl-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(++g_folderNumber);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);  // Wine reuses process ids
  workFolder_ = Join(folder_, "work");
  // This makes folder_ as well, being the parent of work, so the description can be written into
  // it next.
  std::filesystem::create_directories(workFolder_);
  descriptionPath_ = Join(folder_, "cameras.txt");
  logPath_ = Join(folder_, "calls.log");
}

CtlFolder::CtlFolder(const std::string& description, LibraryPlacement placement) {
  MakeFolders();
  programFolder_ = Join(folder_, "program");
  camsimFolder_ = ProgramFolder();
  std::filesystem::create_directories(programFolder_);

  const std::string bin = ProgramFolder();
  EXPECT_TRUE(::CopyFileA(Join(bin, "norrithctl.exe").c_str(), Join(programFolder_, "norrithctl.exe").c_str(), FALSE));
  const std::string library =
      Join(bin, placement == LibraryPlacement::Incomplete ? "TavlinIncomplete.dll" : "Tavlin.dll");
  // The incomplete library is copied under the usual name, so the program finds the file and
  // stumbles over its missing function instead.
  if (placement == LibraryPlacement::Beside || placement == LibraryPlacement::Incomplete) {
    EXPECT_TRUE(::CopyFileA(library.c_str(), Join(programFolder_, "Tavlin.dll").c_str(), FALSE));
  } else if (placement == LibraryPlacement::WorkingFolderOnly) {
    EXPECT_TRUE(::CopyFileA(library.c_str(), Join(workFolder_, "Tavlin.dll").c_str(), FALSE));
  }
  WriteWholeFile(descriptionPath_, description);
}

// Copies no programs: they run from where they are installed, and the destructor removes only the
// folder made here.
CtlFolder::CtlFolder(const std::string& description, const InstalledCtl& installed) {
  MakeFolders();
  programFolder_ = installed.programFolder;
  camsimFolder_ = installed.camsimFolder;
  WriteWholeFile(descriptionPath_, description);
}

CtlFolder::~CtlFolder() {
  if (!::testing::Test::HasFailure()) {
    // With an error code the removal does not throw; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::unique_ptr<CtlProcess> CtlFolder::Start(const std::string& arguments, const std::string& input,
                                             Refusing refusing) const {
  return StartProgram(Join(programFolder_, "norrithctl.exe"), arguments, input, refusing);
}

std::unique_ptr<CtlProcess> CtlFolder::StartWithError(const std::string& arguments, HANDLE err) const {
  return StartProgram(Join(programFolder_, "norrithctl.exe"), arguments, "", Refusing::Nothing, err);
}

CtlResult CtlFolder::RunScript(const std::string& name) const {
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  // cmd.exe is named by its full path because StartProgram replaces PATH with this folder's three
  // entries. The 120 seconds become 600 under the emulated Wine.
  std::unique_ptr<CtlProcess> process = StartProgram(Join(system, "cmd.exe"), "/c " + name, "");
  return process ? process->Wait(std::chrono::seconds(120)) : CtlResult{};
}

CtlResult CtlFolder::RunCamsim(const std::string& arguments) const {
  std::unique_ptr<CtlProcess> process = StartProgram(Join(camsimFolder_, "camsim.exe"), arguments, "");
  return process ? process->Wait(std::chrono::seconds(120)) : CtlResult{};
}

// The child gets no environment block of its own and so inherits the variables set below. Passing
// null for the log path removes that variable, which is how StopLoggingCalls takes effect on the
// next start.
std::unique_ptr<CtlProcess> CtlFolder::StartProgram(const std::string& exe, const std::string& arguments,
                                                    const std::string& input, Refusing refusing,
                                                    HANDLE givenErr) const {
  const std::string run = std::to_string(++g_runNumber);
  const std::string inPath = Join(folder_, "in" + run + ".txt");
  const std::string outPath = Join(folder_, "out" + run + ".txt");
  const std::string errPath = Join(folder_, "err" + run + ".txt");
  WriteWholeFile(inPath, input);

  ::SetEnvironmentVariableA("TAVLIN_SIM_CONFIG", descriptionPath_.c_str());
  ::SetEnvironmentVariableA("TAVLIN_SIM_LOG", logCalls_ ? logPath_.c_str() : nullptr);
  // Backups go to this folder's own application data.
  ::SetEnvironmentVariableA("LOCALAPPDATA", LocalAppData().c_str());
  // A copy of the library planted in the working folder stays unused.
  ::SetEnvironmentVariableA("PATH", (programFolder_ + ";" + camsimFolder_ + ";" + workFolder_).c_str());

  HANDLE in = InheritableFile(inPath, false, refusing == Refusing::Input);
  HANDLE out = InheritableFile(outPath, true, refusing == Refusing::Output);
  HANDLE err = givenErr != nullptr ? givenErr : InheritableFile(errPath, true);
  // A console's screen buffer is only usable within that console: the
  // program must share this process's instead of running without one.
  DWORD consoleMode = 0;
  // GetConsoleMode succeeds only for a console handle, so a given file or pipe still runs without
  // a window.
  const DWORD flags = givenErr != nullptr && ::GetConsoleMode(givenErr, &consoleMode) ? 0 : CREATE_NO_WINDOW;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  // CreateProcessW may write into the command line it is given, so it needs a buffer of its own
  // rather than a constant string.
  std::wstring commandLine = Wide("\"" + exe + "\" " + arguments);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(Wide(exe).c_str(), &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr,
                                        Wide(workFolder_).c_str(), &startup, &process);
  ::CloseHandle(in);
  ::CloseHandle(out);
  // The child has its own inherited copies, so this process closes the ones it made. A given
  // handle stays open for its owner.
  if (givenErr == nullptr) ::CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe << ": error " << ::GetLastError();
    // Run, RunScript and RunCamsim turn this null into a default CtlResult, whose status is -1.
    return nullptr;
  }
  // With a given error handle, errPath names a file that was not created in this run.
  return std::make_unique<CtlProcess>(process, outPath, errPath);
}

CtlResult CtlFolder::Run(const std::string& arguments, const std::string& input, Refusing refusing) const {
  std::unique_ptr<CtlProcess> process = Start(arguments, input, refusing);
  return process ? process->Wait() : CtlResult{};
}

std::string CtlFolder::File(const std::string& name) const { return Join(workFolder_, name); }

std::string CtlFolder::LocalAppData() const { return Join(folder_, "local"); }

void CtlFolder::WriteTextFile(const std::string& name, const std::string& text) const {
  WriteWholeFile(File(name), text);
}

std::string CtlFolder::ReadTextFile(const std::string& name) const { return ReadWholeFile(File(name)); }

bool CtlFolder::Exists(const std::string& name) const {
  return ::GetFileAttributesW(Wide(File(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CtlFolder::MakeFolder(const std::string& name) const {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::u8path(File(name)), error);
  EXPECT_FALSE(error) << name << ": " << error.message();
}

// A folder that cannot be listed gives an empty list without failing the test. Directory order is
// unspecified, so the names are sorted for comparison.
std::vector<std::string> CtlFolder::Names(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::u8path(folder.empty() ? workFolder_ : File(folder)), error)) {
    names.push_back(entry.path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void CtlFolder::ClearLog() const { ::DeleteFileA(logPath_.c_str()); }

// An unknown camera id gives an empty table, just as an erased camera does.
std::vector<DefectRecord> CtlFolder::SavedTable(std::uint32_t cameraId) const {
  SimDescription description;
  std::string error;
  EXPECT_TRUE(LoadDescriptionFile(descriptionPath_, description, error)) << error;
  const SimCameraDescription* camera = description.FindCamera(cameraId);
  return camera ? camera->table : std::vector<DefectRecord>{};
}
