// Tavlin.dll as Norrith meets it: loaded from this program's folder, its
// exports resolved by name, with camsim.exe changing the cameras from
// another process.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "camera/CameraAbi.h"
#include "camera/CameraLibraryDll.h"
#include "sim/model/DescriptionFile.h"
#include "sim/tests/SimTestSupport.h"
#include "sim/tests/TableTransfers.h"

namespace {

// The tests call the camera library inside this process and run camsim.exe as a child process,
// with a description file as the link between them. The fixture writes that file and names it in
// the environment before a test calls Startup, and shuts the library down afterwards. Changes made
// by camsim come back as camera events, and tables written through the library are looked for in
// camsim's output. Child output goes to files, which the tests read for messages, even while the
// child still runs.
std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Tavlin.dll beside this test, loaded the way Norrith loads it.
const CameraLibraryExports& Dll() {
  // Being static, the loaded library is kept from test to test, so what separates tests is Startup
  // and Shutdown, not a reload. While it is empty, each call tries to load again and returns NONE.
  static std::optional<CameraLibraryDll> loaded;
  static const CameraLibraryExports NONE;
  if (!loaded) {
    std::string why;
    CameraLibraryDll::Load(loaded, why);
  }
  return loaded ? loaded->Library().Exports() : NONE;
}

// Starts camsim.exe from this folder with its output going to outputPath,
// which can be read while it runs; its process, or nullptr.
HANDLE StartCamsimExe(const std::string& arguments, const std::string& outputPath) {
  // The TRUE makes the handle inheritable, which the child needs in order to write to it.
  // FILE_SHARE_READ on the next line lets the test read the file in the meantime.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // The program path is quoted because the folder may contain spaces.
  std::string command = "\"" + ProgramFolder() + "camsim.exe\" " + arguments;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  // The child has its own inherited copy, so this one is closed whether or not the start
  // succeeded.
  CloseHandle(out);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  // The caller now owns the process handle and gives it up by passing it to CamsimExitCode.
  return process.hProcess;
}

// Waits for a started camsim.exe and closes its process: its exit code, -1 if
// it did not end in time, or -2 if it never started.
int CamsimExitCode(HANDLE process) {
  if (!process) return -2;
  int code = -1;
  if (WaitForSingleObject(process, 10000) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process, 1);
    // Termination is only requested by the call above, so this waits for the process to be gone
    // and its files released. The result stays -1, not the 1 given to TerminateProcess.
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
  return code;
}

int RunCamsimExeInto(const std::string& arguments, const std::string& outputPath) {
  return CamsimExitCode(StartCamsimExe(arguments, outputPath));
}

// The output is read before returning, since the scratch folder is deleted with its contents when
// this function ends.
int RunCamsimExe(const std::string& arguments, std::string* output = nullptr) {
  ScratchFolder scratch;
  const std::string outputPath = scratch.File("out.txt");
  const int code = RunCamsimExeInto(arguments, outputPath);
  if (output) *output = ReadFile(outputPath);
  return code;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own folder,
// description and log.
class TavlinDllTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dll().IsComplete()) << "Tavlin.dll beside the test, with all ten exports";
    WriteFile(config_, "camera 1\n  label Wine camera\nend\n");
    SetEnvironmentVariableA("TAVLIN_SIM_CONFIG", config_.c_str());
    SetEnvironmentVariableA("TAVLIN_SIM_LOG", log_.c_str());
  }
  // This runs even after a failed assertion in the test body, so the library is shut down before
  // the folder's destructor removes the files. Passing nullptr deletes a variable, so no path
  // leaks into the next test.
  void TearDown() override {
    Dll().Shutdown();
    SetEnvironmentVariableA("TAVLIN_SIM_CONFIG", nullptr);
    SetEnvironmentVariableA("TAVLIN_SIM_LOG", nullptr);
  }

  int Camsim(const std::string& command, std::string* output = nullptr) {
    return RunCamsimExe("--file \"" + config_ + "\" " + command, output);
  }

  // The value starts as 0xDEAD so that a read that stores nothing is not mistaken for a count.
  // EXPECT is used because ASSERT needs a function returning void.
  std::uint32_t Count(CameraHandle camera) {
    std::uint32_t address = REG_DEFECT_COUNT, value = 0xDEAD;
    EXPECT_EQ(Dll().ReadRegisters(camera, 1, &address, &value, nullptr), STATUS_OK);
    return value;
  }

  // This must stay the first member: the two paths below are initialised from it, in order of
  // declaration.
  ScratchFolder folder_;
  std::string config_ = folder_.File("cameras.txt");
  std::string log_ = folder_.File("calls.log");
};

// SetUp has already described a camera 1 labelled "Wine camera", so the variable is removed before
// Startup. The id would be 1 either way; it is the label that tells the two apart.
TEST_F(TavlinDllTest, WithoutDescriptionHasTheDefaultCamera) {
  SetEnvironmentVariableA("TAVLIN_SIM_CONFIG", nullptr);
  ASSERT_EQ(Dll().Startup(), STATUS_OK);
  CameraInfoRecord record{};
  std::uint32_t count = 0;
  EXPECT_EQ(Dll().ListCameras(&record, 1, &count, 180), STATUS_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(record.cameraId, 1u);
  EXPECT_STREQ(record.label, "Brimlet BX-2048");
  EXPECT_EQ(record.accessBits & AccessControl, AccessControl);
}

// The latencies are printed, not judged: speed belongs to benchmarks.
TEST_F(TavlinDllTest, CamsimAttachAndDetachRaiseCallbacks) {
  ASSERT_EQ(Dll().Startup(), STATUS_OK);
  // The library is handed pointers to these locals, so both registrations have to be removed
  // before the recorders go out of scope.
  EventRecorder arrived, left;
  ASSERT_EQ(Dll().AddCameraEventCallback(&EventRecorder::Callback, 1, &arrived), STATUS_OK);
  ASSERT_EQ(Dll().AddCameraEventCallback(&EventRecorder::Callback, 2, &left), STATUS_OK);
  ASSERT_GE(arrived.WaitFor({1, 1}).count(), 0) << "the camera present at start";

  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  ASSERT_EQ(Camsim("attach 7 label=Hot"), 0);
  auto exited = Clock::now();
  // WaitFor searches events already recorded, so one that arrived before camsim ended still counts
  // and gives about 0 ms. A timeout gives -1, which the check for at least 0 catches.
  const auto attachAfterExit = arrived.WaitFor({1, 7});
  const auto attachTotal = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  EXPECT_GE(attachAfterExit.count(), 0);

  started = Clock::now();
  ASSERT_EQ(Camsim("detach 7"), 0);
  exited = Clock::now();
  (void)exited;
  const auto detachAfterExit = left.WaitFor({2, 7});
  const auto detachTotal = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  EXPECT_GE(detachAfterExit.count(), 0);
  std::printf("kind 1 after camsim attach: %lld ms after it ended, %lld ms after it started\n",
              static_cast<long long>(attachAfterExit.count()), static_cast<long long>(attachTotal.count()));
  std::printf("kind 2 after camsim detach: %lld ms after it ended, %lld ms after it started\n",
              static_cast<long long>(detachAfterExit.count()), static_cast<long long>(detachTotal.count()));

  EXPECT_EQ(Dll().RemoveCameraEventCallback(&EventRecorder::Callback, 1), STATUS_OK);
  EXPECT_EQ(Dll().RemoveCameraEventCallback(&EventRecorder::Callback, 2), STATUS_OK);
  EXPECT_THAT(ReadLines(log_), testing::IsSupersetOf({"Event kind=1 id=7", "Event kind=2 id=7"}));
}

TEST_F(TavlinDllTest, TableWrittenInOneStartupIsReadBackInTheNext) {
  const std::vector<DefectRecord> records = PixelRecords(70);
  ASSERT_EQ(Dll().Startup(), STATUS_OK);
  CameraHandle camera = nullptr;
  ASSERT_EQ(Dll().OpenCamera(1, AccessControl, &camera), STATUS_OK);
  // The 70 records go out as two transfers: 66 records and a marker, 536 bytes, then 4 records and
  // a marker, 40 bytes. The second starts at offset 528, so it overwrites the first one's "more"
  // marker.
  for (const Transfer& t : WriteTransfers(records))
    ASSERT_EQ(Dll().WriteMemory(camera, t.address, static_cast<std::uint32_t>(t.bytes.size()), t.bytes.data(), nullptr),
              STATUS_OK);
  Dll().CloseCamera(camera);
  ASSERT_EQ(Dll().Shutdown(), STATUS_OK);

  // Another process sees the saved table in the file.
  std::string shown;
  ASSERT_EQ(Camsim("show 1", &shown), 0) << shown;
  EXPECT_THAT(shown, testing::HasSubstr("count 70\r\n")) << shown;
  // This is the last record, index 69: x is 69 * 7 = 483 and y is 69.
  EXPECT_THAT(shown, testing::HasSubstr("483, 69, 1, 1\r\n")) << shown;

  ASSERT_EQ(Dll().Startup(), STATUS_OK);
  ASSERT_EQ(Dll().OpenCamera(1, AccessObserve, &camera), STATUS_OK);
  ASSERT_EQ(Count(camera), 70u);
  std::vector<std::uint8_t> image(8 * 70);
  // The 70 records take 560 bytes, read here as 536 and then 24.
  ASSERT_EQ(Dll().ReadMemory(camera, DEFECT_TABLE_BASE, 536, image.data()), STATUS_OK);
  ASSERT_EQ(Dll().ReadMemory(camera, DEFECT_TABLE_BASE + 536, 24, image.data() + 536), STATUS_OK);
  std::vector<std::uint8_t> expected = ImageOf(records);
  // ImageOf ends with an 8-byte end marker, which was not read back, so it is cut off before
  // comparing.
  expected.resize(8 * 70);
  EXPECT_EQ(image, expected);
  Dll().CloseCamera(camera);
}

TEST_F(TavlinDllTest, CamsimRefusesMalformedDescriptionNamingFileAndLine) {
  WriteFile(config_, "camera 1\n  colour 5\nend\n");
  std::string output;
  EXPECT_EQ(Camsim("lock 1", &output), 1);
  EXPECT_THAT(output, testing::HasSubstr(config_ + ":2: unknown camera field \"colour\""));
}

// Two camsim processes write while this one holds the lock: both are seen
// waiting for it, neither writes under it, and once it is released both
// changes land.
TEST_F(TavlinDllTest, TwoCamsimProcessesWaitForAHeldLockAndBothChangesLand) {
  // Held through a pointer so that it can be released partway through the test.
  auto lock = std::make_unique<DescriptionLock>(config_);
  ASSERT_TRUE(lock->Acquire(0));
  const std::string outputs[2] = {folder_.File("second.txt"), folder_.File("third.txt")};
  // Both started from this thread: two threads each starting a process
  // crash the emulated 32-bit Wine now and then, whatever the programs.
  HANDLE second = StartCamsimExe("--file \"" + config_ + "\" attach 2", outputs[0]);
  HANDLE third = StartCamsimExe("--file \"" + config_ + "\" attach 3", outputs[1]);
  const std::string waiting = "camsim: waiting for " + config_ + ".lock";
  const bool bothWaiting = Eventually([&] {
    return ReadFile(outputs[0]).find(waiting) != std::string::npos &&
           ReadFile(outputs[1]).find(waiting) != std::string::npos;
  });
  // EXPECT rather than ASSERT, so that after a failure the test still releases the lock, waits for
  // both processes and closes their handles.
  EXPECT_TRUE(bothWaiting) << "not both met the held lock: " << ReadFile(outputs[0]) << ReadFile(outputs[1]);
  EXPECT_THAT(ReadFile(config_), testing::Not(testing::HasSubstr("camera 2"))) << "written under a held lock";
  EXPECT_THAT(ReadFile(config_), testing::Not(testing::HasSubstr("camera 3"))) << "written under a held lock";
  // The release has to come before the exit codes are collected, or the test would be waiting for
  // processes that are themselves waiting for this lock.
  lock.reset();
  const int codes[2] = {CamsimExitCode(second), CamsimExitCode(third)};
  EXPECT_EQ(codes[0], 0) << ReadFile(outputs[0]);
  EXPECT_EQ(codes[1], 0) << ReadFile(outputs[1]);
  SimDescription description;
  std::string error;
  ASSERT_TRUE(LoadDescriptionFile(config_, description, error)) << error;
  // Camera 1 comes from SetUp. Camera 2 or 3 would be missing if one process had saved over the
  // other's change from an older reading of the file.
  for (std::uint32_t id : {1u, 2u, 3u}) EXPECT_NE(description.FindCamera(id), nullptr) << "camera " << id << " lost";
}

}  // namespace
