// The library through its ten extern "C" functions, natively.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "sim/camsim/CamsimCommand.h"
#include "sim/lib/TavlinExports.h"
#include "sim/model/DescriptionFile.h"
#include "sim/model/SimDescription.h"
#include "sim/tests/SimTestSupport.h"
#include "sim/tests/TableTransfers.h"

namespace {

using testing::HasSubstr;

// Camera 1 takes its size and capacity from the defaults, 2048 x 1536 and 256, while camera 2 is
// small enough for tests to run into its limits.
const char TWO_CAMERAS[] =
    "camera 1\n"
    "  label Left\n"
    "end\n"
    "camera 2\n"
    "  label Right\n"
    "  width 640\n"
    "  height 480\n"
    "  capacity 8\n"
    "end\n";

// Gives each test its own folder with a description file and a call log, and points the library at
// them through the environment. A test writes the description, starts the library and calls the
// exported functions; changes from outside go through Camsim, which edits the same file.
class TavlinSim : public testing::Test {
 protected:
  // Set before Startup runs, since the tests expect the library to use these paths from its start.
  // Startup itself is left to the test, so that a test can also check calls made before it.
  void SetUp() override {
    setenv("TAVLIN_SIM_CONFIG", config_.c_str(), 1);
    setenv("TAVLIN_SIM_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    // The status is ignored on purpose: a test that shut the library down itself gets
    // STATUS_NOT_STARTED here. The call matters for the others, because the library's state is
    // shared by the whole process and the next Startup would be refused.
    Shutdown();
    unsetenv("TAVLIN_SIM_CONFIG");
    unsetenv("TAVLIN_SIM_LOG");
  }

  // The file has to be in place before Startup reads it. The library must be stopped at this
  // point, so a test that calls this repeatedly has to call Shutdown in between.
  void StartWith(const std::string& description) {
    WriteFile(config_, description);
    ASSERT_EQ(Startup(), STATUS_OK);
  }

  // Runs the command-line tool inside this process on the test's description file. The command is
  // split at whitespace, so an argument cannot contain a space. A return means that the file is
  // changed, not that the library has noticed: tests wait for an event or poll afterwards.
  int Camsim(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> args{"--file", config_};
    for (std::string word; words >> word;) args.push_back(word);
    std::ostringstream out, err;
    const int code = RunCamsim(args, "", out, err);
    EXPECT_EQ(code, 0) << command << ": " << err.str();
    return code;
  }

  CameraHandle Open(std::uint32_t id, std::uint32_t mode) {
    // A failed opening is reported without stopping the test, and the caller then goes on with the
    // handle as OpenCamera left it.
    CameraHandle handle = nullptr;
    EXPECT_EQ(OpenCamera(id, mode, &handle), STATUS_OK);
    return handle;
  }

  std::uint32_t Register(CameraHandle handle, std::uint32_t address) {
    // An odd starting value, so a read that claims success but stores nothing does not pass for a
    // register holding 0.
    std::uint32_t value = 0xDEAD;
    EXPECT_EQ(ReadRegisters(handle, 1, &address, &value, nullptr), STATUS_OK);
    return value;
  }

  // Sends the transfers in order and stops at the first refusal, handing its status back. Order
  // matters for a table of several transfers: the earlier ones end in a "more" marker, and the new
  // table takes hold with the end marker in the last. An empty list still sends an end marker,
  // which erases the table.
  std::uint32_t WriteTable(CameraHandle handle, const std::vector<DefectRecord>& records) {
    for (const Transfer& t : WriteTransfers(records)) {
      const std::uint32_t status =
          WriteMemory(handle, t.address, static_cast<std::uint32_t>(t.bytes.size()), t.bytes.data(), nullptr);
      if (status != STATUS_OK) return status;
    }
    return STATUS_OK;
  }

  // Uses a single ReadMemory call, so it suits short tables. An image is 8 bytes for each record
  // plus 8 for the end marker, so two records need 24.
  std::vector<std::uint8_t> ReadImage(CameraHandle handle, std::uint32_t bytes) {
    std::vector<std::uint8_t> image(bytes);
    EXPECT_EQ(ReadMemory(handle, DEFECT_TABLE_BASE, bytes, image.data()), STATUS_OK);
    return image;
  }

  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order of their declaration.
  ScratchFolder folder_;
  std::string config_ = folder_.File("cameras.txt");
  std::string log_ = folder_.File("calls.log");
  std::string table1_ = folder_.File("cameras.table-1.txt");  // where camera 1's table is saved
  // As a member of the fixture it is destroyed after TearDown, so an event arriving between the
  // end of the test body and Shutdown still finds a live recorder.
  EventRecorder events_;
};

TEST_F(TavlinSim, WithoutDescriptionHasTheDefaultCamera) {
  unsetenv("TAVLIN_SIM_CONFIG");
  ASSERT_EQ(Startup(), STATUS_OK);
  CameraInfoRecord records[2];
  // A fill pattern that shows which records the library touched: an untouched id reads back as
  // 0x5A5A5A5A.
  std::memset(records, 0x5A, sizeof records);
  std::uint32_t count = 99;
  EXPECT_EQ(ListCameras(records, 2, &count, sizeof(CameraInfoRecord)), STATUS_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(records[0].cameraId, 1u);
  EXPECT_STREQ(records[0].label, "Brimlet BX-2048");
  EXPECT_EQ(records[0].accessBits & AccessControl, AccessControl);
  EXPECT_EQ(records[1].cameraId, 0x5A5A5A5Au) << "only reachable cameras are filled";

  CameraHandle camera = Open(1, AccessObserve);
  EXPECT_EQ(Register(camera, REG_SENSOR_WIDTH), 2048u);
  EXPECT_EQ(Register(camera, REG_SENSOR_HEIGHT), 1536u);
  EXPECT_EQ(Register(camera, REG_DEFECT_SUPPORT), 4u);
  EXPECT_EQ(Register(camera, REG_DEFECT_CAPACITY), 256u);
  EXPECT_EQ(Register(camera, REG_DEFECT_COUNT), 0u);
  EXPECT_EQ(CloseCamera(camera), STATUS_OK);
}

TEST_F(TavlinSim, CallsBeforeStartupOrAfterShutdownReportNotStarted) {
  std::uint32_t count = 99;
  EXPECT_EQ(ListCameras(nullptr, 0, &count, 180), STATUS_NOT_STARTED);
  EXPECT_EQ(count, 0u);
  // Starts as non-null so that the check below proves the failed call cleared it.
  CameraHandle handle = reinterpret_cast<CameraHandle>(1);
  EXPECT_EQ(OpenCamera(1, AccessObserve, &handle), STATUS_NOT_STARTED);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(Shutdown(), STATUS_NOT_STARTED);
  StartWith(TWO_CAMERAS);
  EXPECT_EQ(Startup(), STATUS_FAILURE) << "already started";
  EXPECT_EQ(Shutdown(), STATUS_OK);
  EXPECT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_NOT_STARTED);
}

TEST_F(TavlinSim, ListCamerasStoresCountInEveryCase) {
  StartWith(TWO_CAMERAS + std::string("camera 3\n  label ") + std::string(64, 'L') + "\n  locked\nend\n");
  CameraInfoRecord records[3];
  std::memset(records, 0x5A, sizeof records);
  std::uint32_t count = 0;
  // Room for one camera out of three is no error. The call fills one record and stores the full
  // count, from which a caller learns how much room it needs.
  EXPECT_EQ(ListCameras(records, 1, &count, 180), STATUS_OK);
  EXPECT_EQ(count, 3u) << "above the capacity";
  EXPECT_EQ(records[0].cameraId, 1u);
  EXPECT_EQ(records[1].cameraId, 0x5A5A5A5Au) << "no record past the capacity";

  struct Bad {
    void* records;
    std::uint32_t capacity;
    std::uint32_t size;
  };
  // The record size has to be exactly 180, so one byte less or more is refused, as is a null
  // buffer with a capacity above 0. The count is still stored in these cases; a null buffer with
  // capacity 0 is the plain way to ask for it.
  for (const Bad& bad : {Bad{records, 3, 179}, Bad{records, 3, 181}, Bad{nullptr, 1, 180}}) {
    count = 0;
    EXPECT_EQ(ListCameras(bad.records, bad.capacity, &count, bad.size), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(count, 3u);
  }
  EXPECT_EQ(ListCameras(records, 3, nullptr, 180), STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ListCameras(nullptr, 0, &count, 180), STATUS_OK);

  ASSERT_EQ(ListCameras(records, 3, &count, 180), STATUS_OK);
  EXPECT_EQ(std::string(records[2].label, 64), std::string(64, 'L')) << "64 bytes, no NUL";
  EXPECT_EQ(records[2].accessBits & AccessControl, 0u) << "held by another program";
  EXPECT_EQ(records[2].accessBits & AccessObserve, AccessObserve);
}

TEST_F(TavlinSim, AccessRules) {
  StartWith(TWO_CAMERAS + std::string("camera 3\n  locked\nend\n"));
  // Several observers may share a camera, and they do not keep a controller out. A second
  // controller is what gets refused.
  CameraHandle observers[3] = {Open(1, AccessObserve), Open(1, AccessObserve), Open(1, AccessObserve)};
  CameraHandle control = Open(1, AccessControl);
  // An arbitrary non-null value, which the refused call has to replace with null.
  CameraHandle second = reinterpret_cast<CameraHandle>(7);
  EXPECT_EQ(OpenCamera(1, AccessControl, &second), STATUS_ACCESS_DENIED);
  EXPECT_EQ(second, nullptr) << "nothing to close after a failure";
  EXPECT_EQ(OpenCamera(3, AccessControl, &second), STATUS_ACCESS_DENIED) << "another program holds it";
  CameraHandle lockedObserver = Open(3, AccessObserve);
  EXPECT_EQ(CloseCamera(lockedObserver), STATUS_OK);

  // The bytes of an end marker. Written at the table's base, they make an empty table.
  const std::uint8_t erase[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(WriteMemory(observers[0], DEFECT_TABLE_BASE, 8, erase, nullptr), STATUS_ACCESS_DENIED);
  std::uint32_t written = 99;
  EXPECT_EQ(WriteMemory(control, DEFECT_TABLE_BASE, 8, erase, &written), STATUS_OK);
  EXPECT_EQ(written, 8u);

  EXPECT_EQ(CloseCamera(control), STATUS_OK);
  EXPECT_EQ(CloseCamera(control), STATUS_NO_CAMERA) << "closed handle";
  EXPECT_EQ(Register(observers[2], REG_DEFECT_COUNT), 0u);
  CameraHandle again = Open(1, AccessControl);
  EXPECT_NE(again, control) << "handles are not reused";
  // Three kinds of dead handle: null, one that was closed, and a value with all bits set. Each has
  // to be looked up and refused, not followed as a pointer.
  for (CameraHandle bogus :
       {static_cast<CameraHandle>(nullptr), control, reinterpret_cast<CameraHandle>(~std::uintptr_t{0})}) {
    std::uint32_t address = REG_DEFECT_COUNT, value = 0;
    EXPECT_EQ(ReadRegisters(bogus, 1, &address, &value, nullptr), STATUS_NO_CAMERA);
  }

  struct BadOpen {
    std::uint32_t id, mode;
    bool withHandle;
    std::uint32_t status;
  };
  // The call log shows the two modes as 2 and 4, so 3 is no mode. An unknown camera and a bad
  // argument get different statuses.
  for (const BadOpen& bad :
       {BadOpen{99, AccessObserve, true, STATUS_NO_CAMERA}, BadOpen{0, AccessObserve, true, STATUS_NO_CAMERA},
        BadOpen{1, 3, true, STATUS_INVALID_ARGUMENT}, BadOpen{1, AccessObserve, false, STATUS_INVALID_ARGUMENT}}) {
    CameraHandle h = nullptr;
    EXPECT_EQ(OpenCamera(bad.id, bad.mode, bad.withHandle ? &h : nullptr), bad.status) << bad.id << " " << bad.mode;
  }
}

TEST_F(TavlinSim, ReadRegistersFillsCompletedAndStopsAtUnknownAddress) {
  StartWith(TWO_CAMERAS);
  CameraHandle camera = Open(2, AccessObserve);
  // The unknown address stands third, so a read of four stops after two values, and completed
  // tells the caller which values it may use.
  const std::uint32_t addresses[4] = {REG_SENSOR_WIDTH, REG_SENSOR_HEIGHT, 0x12345, REG_DEFECT_CAPACITY};
  std::uint32_t values[4] = {};
  std::uint32_t completed = 99;
  EXPECT_EQ(ReadRegisters(camera, 2, addresses, values, &completed), STATUS_OK);
  EXPECT_EQ(completed, 2u);
  EXPECT_EQ(values[0], 640u);
  EXPECT_EQ(values[1], 480u);
  EXPECT_EQ(ReadRegisters(camera, 4, addresses, values, &completed), STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(completed, 2u);
  EXPECT_EQ(ReadRegisters(camera, 1, nullptr, values, &completed), STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ReadRegisters(camera, 1, addresses, nullptr, &completed), STATUS_INVALID_ARGUMENT);
  // The count of 0 is refused as well, and completed is reset to 0 instead of keeping the 2 of the
  // earlier call.
  EXPECT_EQ(ReadRegisters(camera, 0, addresses, values, &completed), STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(completed, 0u);
}

TEST_F(TavlinSim, MemoryTransfersCheckArgumentsWithoutCrashing) {
  StartWith(TWO_CAMERAS);
  CameraHandle camera = Open(1, AccessControl);
  std::uint8_t buffer[600] = {};
  EXPECT_EQ(ReadMemory(camera, DEFECT_TABLE_BASE, 8, nullptr), STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(WriteMemory(camera, DEFECT_TABLE_BASE, 8, nullptr, nullptr), STATUS_INVALID_ARGUMENT);
  // One unit of 8 bytes above 536, the largest transfer used in these tests.
  EXPECT_EQ(ReadMemory(camera, DEFECT_TABLE_BASE, 544, buffer), STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(WriteMemory(camera, DEFECT_TABLE_BASE, 0, buffer, nullptr), STATUS_INVALID_ARGUMENT);
  // A size far beyond the buffer must be refused before anything reads the bytes.
  EXPECT_EQ(WriteMemory(camera, DEFECT_TABLE_BASE, 0x7FFFFFF8u, buffer, nullptr), STATUS_INVALID_ARGUMENT);
}

TEST_F(TavlinSim, WritesPersistAcrossStartupsAndReadBack) {
  StartWith(TWO_CAMERAS);
  // Chosen to need two transfers: 67 records of 8 bytes and the end marker make 544 bytes, 8 more
  // than the 536 sent at most in one.
  const std::vector<DefectRecord> records = PixelRecords(67);
  CameraHandle camera = Open(1, AccessControl);
  ASSERT_EQ(WriteTable(camera, records), STATUS_OK);
  EXPECT_EQ(Register(camera, REG_DEFECT_COUNT), 67u);
  EXPECT_THAT(ReadFile(config_), HasSubstr("\n  table cameras.table-1.txt\n"));
  EXPECT_THAT(ReadFile(config_), testing::Not(HasSubstr("defect")));
  EXPECT_THAT(ReadFile(table1_), HasSubstr("\n462, 66, 1, 1\n"));
  ASSERT_EQ(Shutdown(), STATUS_OK);

  // After a full stop and start the table can come from nowhere but the files.
  ASSERT_EQ(Startup(), STATUS_OK);
  camera = Open(1, AccessObserve);
  EXPECT_EQ(Register(camera, REG_DEFECT_COUNT), 67u);
  std::vector<std::uint8_t> image(544);
  ASSERT_EQ(ReadMemory(camera, DEFECT_TABLE_BASE, 536, image.data()), STATUS_OK);
  // The last 8 bytes are the end marker, read separately because 544 bytes in one call would be
  // refused.
  ASSERT_EQ(ReadMemory(camera, DEFECT_TABLE_BASE + 536, 8, image.data() + 536), STATUS_OK);
  EXPECT_EQ(image, ImageOf(records));
  CloseCamera(camera);

  // Erase persists too.
  camera = Open(1, AccessControl);
  ASSERT_EQ(WriteTable(camera, {}), STATUS_OK);
  ASSERT_EQ(Shutdown(), STATUS_OK);
  ASSERT_EQ(Startup(), STATUS_OK);
  EXPECT_EQ(Register(Open(1, AccessObserve), REG_DEFECT_COUNT), 0u);
  EXPECT_EQ(ReadLines(table1_).size(), 1u) << "its comment line alone";
}

TEST_F(TavlinSim, RefusedWriteKeepsPreviousTableInCameraAndFile) {
  StartWith(TWO_CAMERAS);
  CameraHandle camera = Open(2, AccessControl);  // 640 x 480, budget 32 units
  const std::vector<DefectRecord> previous = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  ASSERT_EQ(WriteTable(camera, previous), STATUS_OK);
  const std::string saved = ReadFile(config_);
  const std::string savedTable = ReadFile(folder_.File("cameras.table-2.txt"));
  // The first record sits in the last valid corner of the 640 x 480 sensor. The second lies in row
  // 480, one below the last row 479, and that one record makes the whole table refused.
  EXPECT_EQ(WriteTable(camera, {{639, 479, 1, 1}, {0, 480, 1, 1}}), STATUS_FORMAT_REFUSED);
  EXPECT_EQ(WriteTable(camera, PixelRecords(9)), STATUS_FORMAT_REFUSED) << "9 pixels = 36 units";
  EXPECT_EQ(ReadImage(camera, 24), ImageOf(previous));
  EXPECT_EQ(ReadFile(config_), saved);
  EXPECT_EQ(ReadFile(folder_.File("cameras.table-2.txt")), savedTable);
}

// A write rewrites its camera's table file and nothing else: what a rewrite
// would change (a comment below the top, odd spacing) stays in the
// description and in the other camera's table file.
TEST_F(TavlinSim, AWriteRewritesItsCamerasTableFileAlone) {
  const std::string right = folder_.File("right.txt");
  // The comment, the missing spaces and the blank line would not survive a rewrite, so an exact
  // comparison at the end shows whether the file was touched.
  const std::string rightText = "# kept by hand\n7,7,1,1\n\n  8, 8, 2, 2\n";
  WriteFile(right, rightText);
  StartWith(
      "camera 1\n  label Left\n  count 5\n  defect 1, 1, 1, 1\nend\n"
      "camera 2\n  label Right\n  table right.txt\nend\n");
  EXPECT_EQ(ReadImage(Open(2, AccessObserve), 24), ImageOf({{7, 7, 1, 1}, {8, 8, 2, 2}}));

  // The first save moves camera 1's table, and drops its planted count.
  CameraHandle camera = Open(1, AccessControl);
  // The second record is a full column, as high as the default sensor with its 1536 rows.
  ASSERT_EQ(WriteTable(camera, {{3, 4, 1, 1}, {10, 0, 1, 1536}}), STATUS_OK);
  const char HEADER[] = "# Camera 1's defect table, saved by the simulated camera library: x, y, width, height\n";
  EXPECT_EQ(ReadFile(table1_), std::string(HEADER) + "3, 4, 1, 1\n10, 0, 1, 1536\n");
  std::string description = ReadFile(config_);
  EXPECT_THAT(description, HasSubstr("  label Left\n"));
  EXPECT_THAT(description, HasSubstr("  table cameras.table-1.txt\nend\n"));
  EXPECT_THAT(description, HasSubstr("  table right.txt\nend\n"));
  EXPECT_THAT(description, testing::Not(HasSubstr("defect")));
  EXPECT_THAT(description, testing::Not(HasSubstr("count")));

  // Later saves leave the description alone.
  description += "# a comment below the top, which a rewrite drops\n";
  std::string error;
  // The added comment acts as a tripwire: the two writes below must leave it in place, although
  // the first write did rewrite this file.
  ASSERT_TRUE(WriteTextFileAtomically(config_, description, error)) << error;
  ASSERT_EQ(WriteTable(camera, {{5, 5, 1, 1}}), STATUS_OK);
  ASSERT_EQ(WriteTable(camera, {{6, 6, 1, 1}}), STATUS_OK);
  EXPECT_EQ(ReadFile(table1_), std::string(HEADER) + "6, 6, 1, 1\n");
  EXPECT_EQ(ReadFile(config_), description);
  EXPECT_EQ(ReadFile(right), rightText);
  EXPECT_EQ(Register(camera, REG_DEFECT_COUNT), 1u);
}

TEST_F(TavlinSim, ATableFileChangedBrokenOrRemovedByHandIsTakenIn) {
  const std::string table = folder_.File("t.txt");
  WriteFile(table, "1, 1, 1, 1\n");
  StartWith("camera 1\n  table t.txt\nend\n");
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 2, &events_), STATUS_OK);
  // The arrival has to be seen before the file is changed, or it could be taken for a reaction to
  // a later step.
  ASSERT_GE(events_.WaitFor({1, 1}).count(), 0);
  CameraHandle camera = Open(1, AccessObserve);
  EXPECT_EQ(ReadImage(camera, 16), ImageOf({{1, 1, 1, 1}}));
  std::string error;

  // Changed: the camera holds the new table, with no event.
  ASSERT_TRUE(WriteTextFileAtomically(table, "2, 2, 1, 1\r\n3, 3, 1, 1\r\n", error)) << error;
  // With no event to wait for, the test polls. It reads through the handle opened before the
  // change, which shows that the handle stays valid when only the table changes.
  EXPECT_TRUE(Eventually([&] {
    std::vector<std::uint8_t> image(24);
    return ReadMemory(camera, DEFECT_TABLE_BASE, 24, image.data()) == STATUS_OK &&
           image == ImageOf({{2, 2, 1, 1}, {3, 3, 1, 1}});
  }));

  // Broken, then removed: no cameras, the file (and line) named. Mended: back.
  const struct {
    const char* name;
    const char* text;  // nullptr: removed
    std::string logged;
  } breaks[] = {
      {"broken", "2, 2, 1, 1\n3, -3, 1, 1\n", "Config error " + table + ":2: bad defect y \"-3\" (0 to 65535)"},
      {"removed", nullptr, "Config error " + table + ": no such file"},
  };
  for (const auto& b : breaks) {
    SCOPED_TRACE(b.name);
    // Clearing before the change means the waits below cannot be met by events of an earlier
    // round. Each round ends with a good file and a present camera, which is where the next one
    // starts.
    events_.Clear();
    if (b.text) {
      ASSERT_TRUE(WriteTextFileAtomically(table, b.text, error)) << error;
    } else {
      ASSERT_TRUE(std::filesystem::remove(table));
    }
    ASSERT_GE(events_.WaitFor({2, 1}).count(), 0);
    EXPECT_THAT(ReadLines(log_), testing::Contains(b.logged));
    std::uint32_t count = 9;
    ListCameras(nullptr, 0, &count, 180);
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(WriteTextFileAtomically(table, "4, 4, 1, 1\n", error)) << error;
    ASSERT_GE(events_.WaitFor({1, 1}).count(), 0);
    // Opened anew, since the camera was gone in the meantime and its earlier handles ended with
    // it.
    EXPECT_EQ(ReadImage(Open(1, AccessObserve), 16), ImageOf({{4, 4, 1, 1}}));
  }
}

TEST_F(TavlinSim, MalformedDescriptionGivesNoCamerasAndNamesTheLine) {
  // Capturing has to begin before Startup, which is when the description is read and the message
  // printed.
  testing::internal::CaptureStderr();
  StartWith("camera 1\nend\ncamera 2\n  widht 5\nend\n");
  const std::string err = testing::internal::GetCapturedStderr();
  std::uint32_t count = 99;
  ListCameras(nullptr, 0, &count, 180);
  EXPECT_EQ(count, 0u);
  const std::string expected = "Config error " + config_ + ":4: unknown camera field \"widht\"";
  EXPECT_THAT(ReadLines(log_), testing::Contains(expected));
  EXPECT_THAT(err, HasSubstr(config_ + ":4: unknown camera field"));

  // Fixing the file brings the cameras.
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  WriteFile(config_, TWO_CAMERAS);
  EXPECT_GE(events_.WaitFor({1, 2}).count(), 0);
  ListCameras(nullptr, 0, &count, 180);
  EXPECT_EQ(count, 2u);
}

TEST_F(TavlinSim, EventsForStartAttachLockAndDetachReachCallbacksWithTheirContext) {
  StartWith(TWO_CAMERAS);
  // Registered for kind 2 alone, with its own context. The exact comparison further down would
  // fail if an arrival, or an event meant for the other recorder, ended up here.
  EventRecorder left;
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 2, &left), STATUS_OK);
  EXPECT_GE(events_.WaitFor({1, 1}).count(), 0);
  EXPECT_GE(events_.WaitFor({1, 2}).count(), 0);

  Camsim("attach 5 label=New width=100");
  const auto latency = events_.WaitFor({1, 5});
  EXPECT_GE(latency.count(), 0);
  std::printf("attach seen after %lld ms\n", static_cast<long long>(latency.count()));
  CameraHandle observer = Open(5, AccessObserve);
  EXPECT_EQ(Register(observer, REG_SENSOR_WIDTH), 100u);

  // Camera 5's arrival was already recorded, and a lock is announced with the same kind 1, so
  // without clearing the next wait would be met at once.
  events_.Clear();
  Camsim("lock 5");
  EXPECT_GE(events_.WaitFor({1, 5}).count(), 0);
  CameraInfoRecord records[3];
  std::uint32_t count = 0;
  ListCameras(records, 3, &count, 180);
  ASSERT_EQ(count, 3u);
  // Cameras are listed with 1 and 2 first, so the locked camera 5 is the third record.
  EXPECT_EQ(records[2].accessBits & AccessControl, 0u);
  EXPECT_EQ(observer != nullptr && Register(observer, REG_SENSOR_WIDTH) == 100u, true) << "a lock keeps open handles";

  // Waiting for the event comes first, since the handle stays usable until the library has taken
  // in the change.
  Camsim("detach 5");
  EXPECT_GE(left.WaitFor({2, 5}).count(), 0);
  EXPECT_EQ(left.Events(), (std::vector<CameraEvent>{{2, 5}})) << "kind 2 only to the kind-2 callback";
  std::uint32_t address = REG_SENSOR_WIDTH, value = 0;
  EXPECT_EQ(ReadRegisters(observer, 1, &address, &value, nullptr), STATUS_NO_CAMERA);
  EXPECT_EQ(CloseCamera(observer), STATUS_NO_CAMERA);

  // Back again: old handles stay dead, the camera is usable.
  events_.Clear();
  Camsim("attach 5");
  EXPECT_GE(events_.WaitFor({1, 5}).count(), 0);
  std::uint8_t byte[8];
  EXPECT_EQ(ReadMemory(observer, DEFECT_TABLE_BASE, 8, byte), STATUS_NO_CAMERA);
  // The width of 100 was given at the first attach and not repeated, so detaching must have kept
  // the camera's settings.
  EXPECT_EQ(Register(Open(5, AccessObserve), REG_SENSOR_WIDTH), 100u);
}

TEST_F(TavlinSim, DetachInvalidatesHandlesAndReattachKeepsTheTable) {
  StartWith(TWO_CAMERAS);
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 2, &events_), STATUS_OK);
  CameraHandle control = Open(1, AccessControl);
  ASSERT_EQ(WriteTable(control, {{4, 4, 1, 1}}), STATUS_OK);
  Camsim("detach 1");
  ASSERT_GE(events_.WaitFor({2, 1}).count(), 0);
  // The write is refused because the handle is dead. The table 5, 5 must therefore not show up
  // when the camera is read at the end.
  EXPECT_EQ(WriteTable(control, {{5, 5, 1, 1}}), STATUS_NO_CAMERA);
  std::uint32_t count = 0;
  ListCameras(nullptr, 0, &count, 180);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  // Drops the events so far, so that the wait below is met by the camera's return alone.
  events_.Clear();
  Camsim("attach 1");
  ASSERT_GE(events_.WaitFor({1, 1}).count(), 0);
  ListCameras(nullptr, 0, &count, 180);
  ASSERT_EQ(count, 2u);
  // Opening for control works although the first handle was not closed: detaching released it.
  // Otherwise this would be refused as a second controller.
  CameraHandle again = Open(1, AccessControl);  // the dead handle no longer holds control
  EXPECT_EQ(ReadImage(again, 16), ImageOf({{4, 4, 1, 1}}));
}

// A callback that takes its time, so removal can race it.
struct SlowCallback {
  // Atomic because the library calls back on its event thread while the test reads both values on
  // its own.
  std::atomic<int> calls{0};
  std::atomic<bool> running{false};
  static void TAVLIN_CALL Callback(void* context, std::uint32_t, std::uint32_t, void*) {
    auto* self = static_cast<SlowCallback*>(context);
    // Set before the call is counted, so a test that sees calls above 0 knows that running had
    // already become true.
    self->running = true;
    ++self->calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    self->running = false;
  }
};

TEST_F(TavlinSim, AfterRemoveReturnsTheCallbackIsNeitherRunningNorCalled) {
  StartWith(TWO_CAMERAS);
  SlowCallback slow;
  ASSERT_EQ(AddCameraEventCallback(&SlowCallback::Callback, 1, &slow), STATUS_OK);
  ASSERT_TRUE(Eventually([&] { return slow.calls > 0; })) << "the callback was never called";
  // Removal has to wait for the call in progress, up to 60 ms, and only then return. After that
  // the caller may destroy the context.
  EXPECT_EQ(RemoveCameraEventCallback(&SlowCallback::Callback, 1), STATUS_OK);  // while it runs
  EXPECT_FALSE(slow.running);
  // Taken after the removal and not assumed to be 1: two cameras are announced at the start, so a
  // second call may have begun before the removal.
  const int calls = slow.calls;
  // A second callback for the same kind proves that the event for camera 9 was really sent out;
  // without it, an unchanged count could just mean that nothing had happened yet.
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  Camsim("attach 9");
  ASSERT_GE(events_.WaitFor({1, 9}).count(), 0);
  EXPECT_EQ(slow.calls, calls);
  EXPECT_EQ(RemoveCameraEventCallback(&SlowCallback::Callback, 1), STATUS_INVALID_ARGUMENT) << "not registered";
}

TEST_F(TavlinSim, NoCallbackRunsOrStartsAfterShutdownReturns) {
  StartWith(TWO_CAMERAS);
  SlowCallback slow;
  ASSERT_EQ(AddCameraEventCallback(&SlowCallback::Callback, 1, &slow), STATUS_OK);
  ASSERT_TRUE(Eventually([&] { return slow.calls > 0; })) << "the callback was never called";
  ASSERT_EQ(Shutdown(), STATUS_OK);
  EXPECT_FALSE(slow.running);
  const int calls = slow.calls;
  // More than twice as long as one callback takes, which gives a late call time to start and be
  // counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(slow.calls, calls);
}

// Removes itself from inside the call.
struct SelfRemover {
  std::atomic<int> calls{0};
  // Starts at a value used for no status here, so the test can tell a removal that never returned
  // from one that succeeded.
  std::atomic<std::uint32_t> status{99};
  static void TAVLIN_CALL Callback(void* context, std::uint32_t, std::uint32_t, void*) {
    auto* self = static_cast<SelfRemover*>(context);
    ++self->calls;
    // From here the removal cannot wait for the running call to end, as it does for other callers,
    // because that call is this one. Waiting would block the event thread for good.
    self->status = RemoveCameraEventCallback(&SelfRemover::Callback, 1);
  }
};

TEST_F(TavlinSim, CallbackMayRemoveItselfWithoutDeadlock) {
  StartWith(TWO_CAMERAS);
  // The recorder first, and the start-up events over before the remover
  // comes: then both see the same later events, in registration order.
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  ASSERT_GE(events_.WaitFor({1, 2}).count(), 0);
  SelfRemover remover;
  ASSERT_EQ(AddCameraEventCallback(&SelfRemover::Callback, 1, &remover), STATUS_OK);
  // Two cameras arrive, but the remover must count a single call: the first event takes it off the
  // list and the second has to pass it by.
  Camsim("attach 3");
  Camsim("attach 4");
  ASSERT_GE(events_.WaitFor({1, 3}).count(), 0);
  ASSERT_GE(events_.WaitFor({1, 4}).count(), 0);
  EXPECT_EQ(remover.calls, 1) << "not called after it removed itself";
  EXPECT_EQ(remover.status, STATUS_OK);
  EXPECT_EQ(RemoveCameraEventCallback(&SelfRemover::Callback, 1), STATUS_INVALID_ARGUMENT) << "still registered";
}

TEST_F(TavlinSim, FailRulesFailTheNamedCalls) {
  // The first rule fails the second register read alone and with status 6. The other has no
  // status, so it uses the default 1, from the second memory read on.
  StartWith(std::string("fail ReadRegisters 2 status=6\nfail ReadMemory 2 every\n") + TWO_CAMERAS);
  CameraHandle camera = Open(1, AccessObserve);
  std::uint32_t address = REG_DEFECT_COUNT, value = 0, completed = 9;
  std::vector<std::uint32_t> registerStatuses, memoryStatuses;
  std::uint8_t buffer[8];
  for (int i = 0; i < 4; ++i) {
    registerStatuses.push_back(ReadRegisters(camera, 1, &address, &value, &completed));
    memoryStatuses.push_back(ReadMemory(camera, DEFECT_TABLE_BASE, 8, buffer));
  }
  EXPECT_EQ(registerStatuses, (std::vector<std::uint32_t>{0, 6, 0, 0}));
  EXPECT_EQ(memoryStatuses, (std::vector<std::uint32_t>{0, 1, 1, 1}));

  // Armed while running, through camsim; cleared again.
  // Faults raise no event: the calls show when the library has taken them in.
  Camsim("fail OpenCamera 1 status=5");
  std::uint32_t status = STATUS_OK;
  // Openings that still succeed are closed again and tried once more. The rule counts from its
  // arming, so the first opening after the library has read it is the one that fails.
  EXPECT_TRUE(Eventually([&] {
    CameraHandle handle = nullptr;
    status = OpenCamera(1, AccessObserve, &handle);
    if (status == STATUS_OK) CloseCamera(handle);
    return status != STATUS_OK;
  }));
  EXPECT_EQ(status, STATUS_ACCESS_DENIED);
  // Without this the "every" rule on ReadMemory would go on failing each read through the open
  // handle, so a single success proves that it is gone.
  Camsim("clear-faults");
  EXPECT_TRUE(Eventually([&] { return ReadMemory(camera, DEFECT_TABLE_BASE, 8, buffer) == STATUS_OK; }))
      << "faults cleared";
}

TEST_F(TavlinSim, AimedFailRulesHitTheirRegisterTransferAndCameraOnly) {
  // The first address is the defect count register of camera 2. The second, 0x19308, is the
  // table's base 0x19300 plus 8, where a second record or the end marker after one record begins.
  StartWith(std::string("fail ReadRegisters 1 register=0x19104 camera=2 status=6\n"
                        "fail WriteMemory 1 address=0x19308 status=4\n") +
            TWO_CAMERAS);
  CameraHandle left = Open(1, AccessControl);
  CameraHandle right = Open(2, AccessObserve);
  EXPECT_EQ(Register(left, REG_DEFECT_COUNT), 0u) << "another camera's count";
  EXPECT_EQ(Register(right, REG_SENSOR_WIDTH), 640u);
  const std::uint32_t both[] = {REG_SENSOR_HEIGHT, REG_DEFECT_COUNT};
  std::uint32_t values[2] = {7, 7}, completed = 9;
  EXPECT_EQ(ReadRegisters(right, 2, both, values, &completed), 6u) << "a read that takes in the count";
  // The height could have been read, but a failed call reports nothing as completed.
  EXPECT_EQ(completed, 0u);
  EXPECT_EQ(Register(right, REG_DEFECT_COUNT), 0u) << "only the first such read fails";

  // An erase (8 bytes at the base) misses 0x19308; the first transfer of two
  // records and the end marker covers it and fails, the same one again passes.
  const std::vector<std::uint8_t> erase = ImageOf({});
  // Two records and the end marker make 24 bytes, from 0x19300 to 0x19317, so the byte at 0x19308
  // is among them.
  const std::vector<std::uint8_t> image = ImageOf({{1, 1, 1, 1}, {2, 2, 1, 1}});
  std::vector<std::uint32_t> statuses;
  statuses.push_back(WriteMemory(left, DEFECT_TABLE_BASE, 8, erase.data(), nullptr));
  for (int i = 0; i < 2; ++i) statuses.push_back(WriteMemory(left, DEFECT_TABLE_BASE, 24, image.data(), nullptr));
  EXPECT_EQ(statuses, (std::vector<std::uint32_t>{0, 4, 0}));
  EXPECT_EQ(Register(left, REG_DEFECT_COUNT), 2u);
}

// A write lost silently is answered as done, yet the camera never has its
// bytes: the table it ends with is built here from the transfers it did get.
TEST_F(TavlinSim, WriteLostSilentlyLeavesTheCameraWithoutItsBytes) {
  // Two transfers: the first (at the base) ends in its "more" marker where the
  // second begins, at base + 528; only the second covers base + 536.
  const std::vector<DefectRecord> sent = PixelRecords(67, 1);
  const std::vector<DefectRecord> old67 = PixelRecords(67);
  // What a lost first transfer leaves behind: 66 old records, followed by the one new record that
  // the second transfer carries together with the end marker.
  std::vector<DefectRecord> firstLost(old67.begin(), old67.begin() + 66);
  firstLost.push_back(sent[66]);
  struct Case {
    const char* rule;
    std::vector<DefectRecord> before;
    std::vector<DefectRecord> sent;
    std::vector<DefectRecord> after;
  };
  // In order: the sole transfer is lost and the table stays; the first of two is lost and the
  // result is a mixture; the second is lost, so the end marker never arrives and the old table
  // stays; and a rule for camera 2 leaves camera 1 alone. The address 0x19518 is base + 536, which
  // lies in the second transfer.
  const Case cases[] = {
      {"fail WriteMemory 1 silently camera=1 address=0x19300\n",
       {{3, 3, 1, 1}},
       {{1, 1, 1, 1}, {2, 2, 1, 1}},
       {{3, 3, 1, 1}}},
      {"fail WriteMemory 1 silently camera=1 address=0x19300\n", old67, sent, firstLost},
      {"fail WriteMemory 1 silently camera=1 address=0x19518\n", {{3, 3, 1, 1}}, sent, {{3, 3, 1, 1}}},
      {"fail WriteMemory 1 silently camera=2 address=0x19300\n", {{3, 3, 1, 1}}, sent, sent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    std::string defects;
    // Width and height are written as 1 whatever the record holds, so a case may list single
    // pixels only in its starting table.
    for (const DefectRecord& r : c.before)
      defects += "  defect " + std::to_string(r.x) + ", " + std::to_string(r.y) + ", 1, 1\n";
    StartWith(std::string(c.rule) + "camera 1\n" + defects + "end\ncamera 2\nend\n");
    CameraHandle camera = Open(1, AccessControl);
    // Sent by hand and not through WriteTable, because the count written is checked too: it must
    // be the full size even for a transfer that was lost.
    for (const Transfer& t : WriteTransfers(c.sent)) {
      const std::uint32_t size = static_cast<std::uint32_t>(t.bytes.size());
      std::uint32_t written = 0;
      EXPECT_EQ(WriteMemory(camera, t.address, size, t.bytes.data(), &written), STATUS_OK);
      EXPECT_EQ(written, size);
    }
    EXPECT_EQ(CloseCamera(camera), STATUS_OK);

    camera = Open(1, AccessObserve);
    EXPECT_EQ(Register(camera, REG_DEFECT_COUNT), c.after.size());
    const std::vector<std::uint8_t> expected = ImageOf(c.after);
    std::vector<std::uint8_t> image(expected.size());
    // Reads in steps of 536 bytes. The image of 67 records takes two, the second being the 8 bytes
    // left over; shorter tables take one.
    for (std::uint32_t at = 0; at < image.size(); at += 536) {
      const std::uint32_t bytes = std::min<std::uint32_t>(536, static_cast<std::uint32_t>(image.size()) - at);
      ASSERT_EQ(ReadMemory(camera, DEFECT_TABLE_BASE + at, bytes, image.data() + at), STATUS_OK);
    }
    EXPECT_EQ(image, expected);
    SimDescription saved;
    std::string error;
    ASSERT_TRUE(LoadDescriptionFile(config_, saved, error)) << error;
    EXPECT_EQ(saved.FindCamera(1)->table, c.after) << "the file holds what the camera holds";
    // Needed before the next round, whose Startup would otherwise be refused as already started.
    ASSERT_EQ(Shutdown(), STATUS_OK);
  }

  // Lost or not, a write is refused where any write is.
  StartWith("fail WriteMemory 1 every silently\ncamera 1\nend\n");
  CameraHandle observer = Open(1, AccessObserve);
  std::uint32_t written = 9;
  EXPECT_EQ(WriteMemory(observer, DEFECT_TABLE_BASE, 8, DEFECT_END_MARKER, &written), STATUS_ACCESS_DENIED);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(CloseCamera(observer), STATUS_OK);
  EXPECT_EQ(WriteMemory(observer, DEFECT_TABLE_BASE, 8, DEFECT_END_MARKER, &written), STATUS_NO_CAMERA);
}

TEST_F(TavlinSim, DropDuringMultiTransferWriteKeepsPreviousTable) {
  StartWith(std::string("drop 1 1\n") + "camera 1\n  defect 3, 3, 1, 1\nend\n");
  // Arrivals first: the cameras present are announced once, as soon as any callback is registered.
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 2, &events_), STATUS_OK);
  ASSERT_GE(events_.WaitFor({1, 1}).count(), 0);
  CameraHandle camera = Open(1, AccessControl);
  const auto transfers = WriteTransfers(PixelRecords(67));
  // This transfer is the one that triggers the drop and still succeeds; the loss shows at the
  // next. It holds 66 records and the "more" marker, the next one the last record and the end
  // marker.
  EXPECT_EQ(WriteMemory(camera, transfers[0].address, 536, transfers[0].bytes.data(), nullptr), STATUS_OK);
  EXPECT_EQ(WriteMemory(camera, transfers[1].address, 16, transfers[1].bytes.data(), nullptr), STATUS_NO_CAMERA);
  EXPECT_GE(events_.WaitFor({2, 1}).count(), 0);
  // The library writes the drop back to the file: the camera becomes detached and the used rule
  // disappears, so attaching it again does not drop it a second time.
  const std::string file = ReadFile(config_);
  EXPECT_THAT(file, HasSubstr("detached"));
  EXPECT_THAT(file, testing::Not(HasSubstr("drop")));

  events_.Clear();
  Camsim("attach 1");
  ASSERT_GE(events_.WaitFor({1, 1}).count(), 0);
  // The unfinished write had no end marker, so the earlier table is still the one in force.
  EXPECT_EQ(ReadImage(Open(1, AccessObserve), 16), ImageOf({{3, 3, 1, 1}}));
}

TEST_F(TavlinSim, DelayHoldsEveryMemoryTransfer) {
  StartWith("delay 40\ncamera 1\nend\n");
  CameraHandle camera = Open(1, AccessControl);
  std::uint8_t buffer[8];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadMemory(camera, DEFECT_TABLE_BASE, 8, buffer), STATUS_OK);
  EXPECT_EQ(WriteMemory(camera, DEFECT_TABLE_BASE, 8, DEFECT_END_MARKER, nullptr), STATUS_OK);
  // One read and one write at 40 ms each give at least 80 ms. There is no upper bound, since a
  // busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
}

TEST_F(TavlinSim, ConcurrentCamsimChangesAndLibraryWritesAreAllKept) {
  StartWith(TWO_CAMERAS);
  CameraHandle camera = Open(1, AccessControl);
  // Both sides change files in the same folder at once: the thread adds cameras 100 to 114 to the
  // description, while the first table write moves camera 1's table out of that same file. An
  // update based on a stale copy would lose a camera or the table.
  std::thread outside([&] {
    for (int i = 0; i < 15; ++i) Camsim("attach " + std::to_string(100 + i));
  });
  std::vector<DefectRecord> last;
  for (int i = 0; i < 15; ++i) {
    // The second argument changes with each round, so the tables differ and the final check can
    // tell the last write from an earlier one.
    last = PixelRecords(5, static_cast<std::uint16_t>(i));
    ASSERT_EQ(WriteTable(camera, last), STATUS_OK);
  }
  // The file is examined only after the tool has finished, when no further change can come.
  outside.join();
  SimDescription description;
  std::string error;
  ASSERT_TRUE(LoadDescriptionFile(config_, description, error)) << error;
  for (int i = 0; i < 15; ++i) EXPECT_NE(description.FindCamera(100 + i), nullptr) << 100 + i;
  ASSERT_NE(description.FindCamera(1), nullptr);
  EXPECT_EQ(description.FindCamera(1)->table, last);
}

TEST_F(TavlinSim, CallLogLinesHaveTheDocumentedForm) {
  StartWith("camera 1\n  capacity 0x100\nend\n");
  ASSERT_EQ(AddCameraEventCallback(&EventRecorder::Callback, 1, &events_), STATUS_OK);
  // With one camera there is a single arrival to log. Waiting for it here keeps its line near the
  // top, ahead of the calls below.
  ASSERT_GE(events_.WaitFor({1, 1}).count(), 0);
  CameraInfoRecord record;
  std::uint32_t count = 0;
  ListCameras(&record, 1, &count, 180);
  CameraHandle observe = Open(1, AccessObserve);
  CameraHandle control = Open(1, AccessControl);
  // The log shows handles as decimal numbers, which vary between runs, so the expected lines are
  // built from the real ones.
  const std::string h1 = std::to_string(reinterpret_cast<std::uintptr_t>(observe));
  const std::string h2 = std::to_string(reinterpret_cast<std::uintptr_t>(control));
  Register(observe, REG_DEFECT_CAPACITY);
  // The record's numbers appear in the log with the high byte first: 5 as 0005, 0x31 as 0031, then
  // 0001 twice, followed by the 8 bytes of the end marker.
  const auto one = WriteTransfers({{5, 0x31, 1, 1}})[0];
  WriteMemory(control, one.address, 16, one.bytes.data(), nullptr);
  std::uint8_t image[16];
  ReadMemory(observe, DEFECT_TABLE_BASE, 16, image);
  // The x of 5000, logged as 1388, lies past the default width of 2048. The refused write must be
  // logged with its data as well, ending in -> 4.
  const auto bad = WriteTransfers({{5000, 0, 1, 1}})[0];
  WriteMemory(control, bad.address, 16, bad.bytes.data(), nullptr);
  CloseCamera(observe);
  CloseCamera(control);
  RemoveCameraEventCallback(&EventRecorder::Callback, 1);
  Shutdown();

  // The event thread may log its event before the call that registered the
  // callback logs its own return: the event line comes right after Startup's
  // or right after AddCameraEventCallback's.
  std::vector<std::string> lines = ReadLines(log_);
  const auto event = std::find(lines.begin(), lines.end(), "Event kind=1 id=1");
  ASSERT_NE(event, lines.end());
  EXPECT_TRUE(event - lines.begin() == 1 || event - lines.begin() == 2) << "at line " << (event - lines.begin());
  // With its position checked, the event line is taken out, so the remaining lines can be compared
  // exactly and in order.
  lines.erase(event);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Startup -> 0",
                       "AddCameraEventCallback kind=1 -> 0",
                       "ListCameras capacity=1 recordSize=180 -> 0 count=1",
                       "OpenCamera id=1 mode=2 -> 0 handle=" + h1,
                       "OpenCamera id=1 mode=4 -> 0 handle=" + h2,
                       "ReadRegisters handle=" + h1 + " count=1 addr=0x19100 -> 0 values=0x100",
                       "WriteMemory handle=" + h2 + " addr=0x19300 bytes=16 data=0005003100010001ffffffff00000000 -> 0",
                       "ReadMemory handle=" + h1 + " addr=0x19300 bytes=16 -> 0 data=0005003100010001ffffffff00000000",
                       "WriteMemory handle=" + h2 + " addr=0x19300 bytes=16 data=1388000000010001ffffffff00000000 -> 4",
                       "CloseCamera handle=" + h1 + " -> 0",
                       "CloseCamera handle=" + h2 + " -> 0",
                       "RemoveCameraEventCallback kind=1 -> 0",
                       "Shutdown -> 0",
                   }));
}

}  // namespace
