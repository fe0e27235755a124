// Programs of one bitness beside a Tavlin.dll of the other: the dialog's
// status and norrithctl say which library it is and which Norrith it needs.
// The build that runs this names the folders of the programs and of the
// library, and the library's bitness as it knows it from building it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/resource.h"
#include "tests/ui/NorrithSession.h"

namespace {

// An unset variable reads as an empty string, because std::string cannot be built from a null
// pointer. The test's first assertion then treats unset and empty alike.
std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

// norrithctl's exit status and standard error (CR LF read as LF).
struct CtlRun {
  DWORD status = 0;
  std::string err;
};

// Runs the folder's own copy of the program with that folder as its working directory, and blocks
// until it ends or 60 seconds pass. A start that fails is recorded as a test failure and returns
// status 0 with an empty err.
CtlRun RunNorrithctl(const std::string& folder, const std::string& arguments) {
  CtlRun run;
  const std::string errPath = Join(folder, "err.txt");
  // The child can write to this file only because the handle is marked inheritable here and
  // CreateProcessA is told to pass inheritable handles on.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE err = ::CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Both streams share one file, so anything printed to standard output also lands in err and
  // breaks the exact comparison in the test.
  startup.hStdOutput = err;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // No application name is passed, so Windows takes the program from this line; the quotes keep a
  // temporary path with spaces in one piece.
  std::string command = "\"" + Join(folder, "norrithctl.exe") + "\" " + arguments;
  const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        folder.c_str(), &startup, &process);
  ::CloseHandle(err);
  if (!started) {
    ADD_FAILURE() << "cannot start norrithctl.exe: error " << ::GetLastError();
    return run;
  }
  if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "norrithctl.exe did not end";
    ::TerminateProcess(process.hProcess, 1);
  }
  ::GetExitCodeProcess(process.hProcess, &run.status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  std::ifstream in(errPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  for (const char c : bytes.str())
    if (c != '\r') run.err += c;
  return run;
}

TEST(OtherBitness, DialogAndNorrithctlTellTheLibrarysBitness) {
  const std::string programs = Setting("NORRITH_PROGRAMS");
  const std::string library = Setting("NORRITH_LIBRARY");
  const std::string bits = Setting("NORRITH_LIBRARY_BITS");
  ASSERT_FALSE(programs.empty() || library.empty() || bits.empty())
      << "the build sets NORRITH_PROGRAMS, NORRITH_LIBRARY and NORRITH_LIBRARY_BITS";

  char temp[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, temp);
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::string folder = std::string(temp) + "norrith-bitness-" + std::to_string(::GetCurrentProcessId());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);  // Wine reuses process ids
  std::filesystem::create_directories(folder);
  for (const char* program : {"Norrith.exe", "norrithctl.exe"}) {
    ASSERT_TRUE(::CopyFileA(Join(programs, program).c_str(), Join(folder, program).c_str(), FALSE)) << program;
  }
  ASSERT_TRUE(::CopyFileA(Join(library, "Tavlin.dll").c_str(), Join(folder, "Tavlin.dll").c_str(), FALSE));

  const std::string told =
      "The camera library Tavlin.dll is a " + bits + " library: it needs the " + bits + " Norrith.";
  {
    // The inner scope ends the dialog before norrithctl runs from the same folder and before the
    // folder is removed, since Windows does not delete a running executable.
    NorrithSession session(InstalledNorrith{folder, Join(folder, "cameras.txt")});
    ASSERT_TRUE(session.Started());
    EXPECT_EQ(session.Text(IDC_STATUS), told);
    EXPECT_FALSE(session.Enabled(IDC_READ));
    EXPECT_TRUE(session.CloseWithCloseBox());
  }

  const CtlRun run = RunNorrithctl(folder, "cameras");
  EXPECT_EQ(run.status, 3u) << "no usable camera: no camera library";
  EXPECT_EQ(run.err, told + "\n");

  // A failed run keeps its folder for inspection.
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace
