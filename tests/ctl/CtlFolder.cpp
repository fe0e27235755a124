#include "tests/ctl/CtlFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/model/DescriptionFile.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

HANDLE InheritableFile(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::atomic<int> g_folderNumber{0};
std::atomic<int> g_runNumber{0};

}  // namespace

CtlProcess::~CtlProcess() {
  if (process_.hProcess == nullptr) return;
  ::TerminateProcess(process_.hProcess, 1);
  ::WaitForSingleObject(process_.hProcess, 5000);
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

CtlResult CtlProcess::Wait(std::chrono::milliseconds timeout) {
  CtlResult result;
  if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    result.status = static_cast<int>(code);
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

CtlFolder::CtlFolder(const std::string& description, LibraryPlacement placement) {
  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  folder_ = std::string(temp) + "norrithctl-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(++g_folderNumber);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);  // Wine reuses process ids
  programFolder_ = Join(folder_, "program");
  workFolder_ = Join(folder_, "work");
  std::filesystem::create_directories(programFolder_);
  std::filesystem::create_directories(workFolder_);

  const std::string bin = ProgramFolder();
  EXPECT_TRUE(::CopyFileA(Join(bin, "norrithctl.exe").c_str(), Join(programFolder_, "norrithctl.exe").c_str(), FALSE));
  const std::string library = Join(bin, placement == LibraryPlacement::Incomplete ? "TavlinIncomplete.dll" : "Tavlin.dll");
  if (placement == LibraryPlacement::Beside || placement == LibraryPlacement::Incomplete) {
    EXPECT_TRUE(::CopyFileA(library.c_str(), Join(programFolder_, "Tavlin.dll").c_str(), FALSE));
  } else if (placement == LibraryPlacement::WorkingFolderOnly) {
    EXPECT_TRUE(::CopyFileA(library.c_str(), Join(workFolder_, "Tavlin.dll").c_str(), FALSE));
  }
  descriptionPath_ = Join(folder_, "cameras.txt");
  logPath_ = Join(folder_, "calls.log");
  WriteWholeFile(descriptionPath_, description);
}

CtlFolder::~CtlFolder() {
  if (!::testing::Test::HasFailure()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::unique_ptr<CtlProcess> CtlFolder::Start(const std::string& arguments, const std::string& input) const {
  return StartProgram(Join(programFolder_, "norrithctl.exe"), arguments, input);
}

CtlResult CtlFolder::RunScript(const std::string& name) const {
  char system[MAX_PATH] = {};
  ::GetSystemDirectoryA(system, MAX_PATH);
  std::unique_ptr<CtlProcess> process = StartProgram(Join(system, "cmd.exe"), "/c " + name, "");
  return process ? process->Wait(std::chrono::seconds(120)) : CtlResult{};
}

CtlResult CtlFolder::RunCamsim(const std::string& arguments) const {
  std::unique_ptr<CtlProcess> process = StartProgram(Join(ProgramFolder(), "camsim.exe"), arguments, "");
  return process ? process->Wait(std::chrono::seconds(120)) : CtlResult{};
}

std::unique_ptr<CtlProcess> CtlFolder::StartProgram(const std::string& exe, const std::string& arguments,
                                                    const std::string& input) const {
  const std::string run = std::to_string(++g_runNumber);
  const std::string inPath = Join(folder_, "in" + run + ".txt");
  const std::string outPath = Join(folder_, "out" + run + ".txt");
  const std::string errPath = Join(folder_, "err" + run + ".txt");
  WriteWholeFile(inPath, input);

  ::SetEnvironmentVariableA("TAVLIN_SIM_CONFIG", descriptionPath_.c_str());
  ::SetEnvironmentVariableA("TAVLIN_SIM_LOG", logPath_.c_str());
  // A copy of the library planted in the working folder stays unused.
  ::SetEnvironmentVariableA("PATH", (programFolder_ + ";" + ProgramFolder() + ";" + workFolder_).c_str());

  HANDLE in = InheritableFile(inPath, false);
  HANDLE out = InheritableFile(outPath, true);
  HANDLE err = InheritableFile(errPath, true);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string commandLine = "\"" + exe + "\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, workFolder_.c_str(), &startup, &process);
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start " << exe << ": error " << ::GetLastError();
    return nullptr;
  }
  return std::make_unique<CtlProcess>(process, outPath, errPath);
}

CtlResult CtlFolder::Run(const std::string& arguments, const std::string& input) const {
  std::unique_ptr<CtlProcess> process = Start(arguments, input);
  return process ? process->Wait() : CtlResult{};
}

std::string CtlFolder::File(const std::string& name) const { return Join(workFolder_, name); }

void CtlFolder::WriteTextFile(const std::string& name, const std::string& text) const {
  WriteWholeFile(File(name), text);
}

void CtlFolder::ClearLog() const { ::DeleteFileA(logPath_.c_str()); }

std::vector<DefectRecord> CtlFolder::SavedTable(std::uint32_t cameraId) const {
  SimDescription description;
  std::string error;
  EXPECT_TRUE(LoadDescriptionFile(descriptionPath_, description, error)) << error;
  const SimCameraDescription* camera = description.FindCamera(cameraId);
  return camera ? camera->table : std::vector<DefectRecord>{};
}
