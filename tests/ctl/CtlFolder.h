// Runs norrithctl.exe as a script would: from a folder of its own beside the
// simulated camera library, with its standard input, output and error in
// files, against a description file and call log of this folder's own.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/model/SimCamera.h"
#include "tests/ui/NorrithSession.h"

struct CtlResult {
  int status = -1;               // -1: it did not end in time
  std::string out;               // byte for byte
  std::string err;               // with CR LF read as LF
  std::uint64_t peakMemory = 0;  // peak private bytes, 0 when the system does not tell
};

// True in the 32-bit build run under the emulated 32-bit Wine, where
// programs start and compute several times slower than on a real kernel.
bool UnderEmulatedWine32();

// A started norrithctl.exe.
class CtlProcess {
 public:
  CtlProcess(PROCESS_INFORMATION process, std::string outPath, std::string errPath)
      : process_(process), outPath_(std::move(outPath)), errPath_(std::move(errPath)) {}
  ~CtlProcess();
  CtlProcess(const CtlProcess&) = delete;
  CtlProcess& operator=(const CtlProcess&) = delete;

  bool Running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // Waits for it to end (killing it when it does not) and collects its
  // output; under the emulated Wine the wait is five times as long.
  CtlResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  PROCESS_INFORMATION process_;
  std::string outPath_;
  std::string errPath_;
};

// A standard handle given to the program that fails every transfer: input
// opened for writing only, output for reading only.
enum class Refusing { Nothing, Input, Output };

// norrithctl.exe with a library beside it where they already are (an
// unpacked release, say), and the folder of the camsim.exe to use.
struct InstalledCtl {
  std::string programFolder;
  std::string camsimFolder;
};

class CtlFolder {
 public:
  explicit CtlFolder(const std::string& description, LibraryPlacement placement = LibraryPlacement::Beside);
  // Runs those programs where they are, on this folder's description.
  CtlFolder(const std::string& description, const InstalledCtl& installed);
  ~CtlFolder();  // removes the folder unless the test failed

  // `arguments` follow the program's name on its command line, in UTF-8; the
  // program gets them as UTF-16, as Windows passes every command line.
  std::unique_ptr<CtlProcess> Start(const std::string& arguments, const std::string& input = "",
                                    Refusing refusing = Refusing::Nothing) const;
  CtlResult Run(const std::string& arguments, const std::string& input = "",
                Refusing refusing = Refusing::Nothing) const;
  // As Start, with standard error given instead of a file: an inheritable
  // file or pipe handle, or a screen buffer of the console this process
  // has, which the program then shares. The caller keeps the handle; the
  // result's err stays empty.
  std::unique_ptr<CtlProcess> StartWithError(const std::string& arguments, HANDLE err) const;
  // Runs a batch file of the working folder with cmd.exe; norrithctl is found on PATH.
  CtlResult RunScript(const std::string& name) const;
  // Runs camsim.exe (the build's, or the installed one) in the working folder, on this folder's cameras.
  CtlResult RunCamsim(const std::string& arguments) const;

  // A path in the folder the program runs in. Names here are UTF-8, and the
  // folder's files are reached through the wide file functions.
  std::string File(const std::string& name) const;
  // The simulated cameras' file the programs are given.
  const std::string& DescriptionPath() const { return descriptionPath_; }
  void WriteTextFile(const std::string& name, const std::string& text) const;
  std::string ReadTextFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeFolder(const std::string& name) const;
  // %LOCALAPPDATA% as the program sees it: backups go below it.
  std::string LocalAppData() const;
  // The names in a folder of the working folder ("" for itself), sorted.
  std::vector<std::string> Names(const std::string& folder = "") const;

  std::vector<LoggedCall> Calls() const { return ReadLoggedCalls(logPath_); }
  std::vector<LoggedCall> CallsOf(const std::string& function) const { return CallsNamed(Calls(), function); }
  void ClearLog() const;
  // From now on the library logs no calls: logging opens its file for every call.
  void StopLoggingCalls() { logCalls_ = false; }
  // The camera's table as the library saved it beside the description.
  std::vector<DefectRecord> SavedTable(std::uint32_t cameraId) const;

 private:
  std::unique_ptr<CtlProcess> StartProgram(const std::string& exe, const std::string& arguments,
                                           const std::string& input, Refusing refusing = Refusing::Nothing,
                                           HANDLE givenErr = nullptr) const;

  std::string folder_;
  // Where the folder's own files go.
  void MakeFolders();

  std::string programFolder_;
  std::string camsimFolder_;
  std::string workFolder_;
  std::string descriptionPath_;
  std::string logPath_;
  bool logCalls_ = true;
};
