// norrithctl's commands in-process against the simulated camera library:
// what reaches the camera (its call log and its saved table), what is said,
// and the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "StrictJson.h"
#include "camera/CameraLibrarySession.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlExit.h"
#include "sim/camsim/SensorFrames.h"
#include "sim/lib/TavlinExports.h"
#include "sim/model/DescriptionFile.h"
#include "sim/model/SimCorrection.h"
#include "sim/model/SimDescription.h"
#include "sim/model/SimSensor.h"
#include "sim/tests/SimTestSupport.h"
#include "sim/tests/TableTransfers.h"

namespace {

using testing::HasSubstr;

// What one run in this process left behind. The status starts at -1 so that a result nobody filled
// in is not taken for success.
struct CtlResult {
  int status = -1;
  std::string out;
  std::string err;
};

// One camera block of the description file. `extra` goes between the sizes and "end", where it can
// set a state or add table entries, and each of its lines must bring its own line end. An empty
// label becomes "Brimlet BX-<id>", the name that the expected messages quote.
std::string Camera(unsigned id, const std::string& extra = "", unsigned capacity = 256, unsigned support = 4,
                   const std::string& label = "") {
  return "camera " + std::to_string(id) + "\n  label " + (label.empty() ? "Brimlet BX-" + std::to_string(id) : label) +
         "\n  width 2048\n  height 1536\n  support " + std::to_string(support) + "\n  capacity " +
         std::to_string(capacity) + "\n" + extra + "end\n";
}

// The records as the description file spells a table the camera already holds; meant to be passed
// to Camera or SensorCamera as `extra`.
std::string DefectLines(const std::vector<DefectRecord>& records) {
  std::string lines;
  for (const DefectRecord& r : records) {
    lines += "  defect " + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
             std::to_string(r.height) + "\n";
  }
  return lines;
}

// The records as the table text a user writes, in the order given.
std::string TableText(const std::vector<DefectRecord>& records) {
  std::string text;
  for (const DefectRecord& r : records) {
    text += std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
            std::to_string(r.height) + "\r\n";
  }
  return text;
}

// Ordered as the camera's key orders them: x first, then y (all x < 32768 here).
std::vector<DefectRecord> KeyOrdered(std::vector<DefectRecord> records) {
  std::sort(records.begin(), records.end(),
            [](const DefectRecord& a, const DefectRecord& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  return records;
}

// One logged call: its function, its arguments by key, its status.
struct Call {
  std::string function;
  std::string line;
  // The blank before the key keeps it from matching the tail of a longer key, and the 2 added to
  // its length skips that blank and the "=". In a line holding " mode=4 ", the key "mode" gives
  // "4". A value at the very end of the line runs to that end, and a key that is not there gives
  // "".
  std::string Arg(const std::string& key) const {
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
  }
  // The number after the arrow, or -1 for a line without one, so a call that logged no status is
  // not counted as a successful one.
  long Status() const {
    const std::size_t arrow = line.find("-> ");
    return arrow == std::string::npos ? -1 : std::atol(line.c_str() + arrow + 3);
  }
};

// Two digits a byte, the high one first, so that 0x0a gives "0a". This is the form of the log's
// data argument, which lets a whole transfer be compared as text.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += DIGITS[b >> 4];
    text += DIGITS[b & 15];
  }
  return text;
}

// Runs the commands against the simulated library with all files in a scratch folder. A test first
// writes the description to config_, then calls Run, and then looks at the result, at the log of
// library calls and at the table saved for a camera. The description outlives a run, so several
// runs in one test build on each other unless the test writes it anew.
class CtlSim : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TAVLIN_SIM_CONFIG", config_.c_str(), 1);
    setenv("TAVLIN_SIM_LOG", log_.c_str(), 1);
    // Sends default backups to the scratch folder, so no test writes to the real one of whoever
    // runs it.
    setenv("LOCALAPPDATA", local_.c_str(), 1);
  }
  void TearDown() override {
    // Checked after every test of this fixture and of those derived from it. Only the last run is
    // covered, because Run removes the log before it starts; tests that loop over failures check
    // inside the loop as well.
    EXPECT_EQ(OpenHandles(), 0) << "a camera handle was left open";
    unsetenv("TAVLIN_SIM_CONFIG");
    unsetenv("TAVLIN_SIM_LOG");
    unsetenv("LOCALAPPDATA");
  }

  // The files in the default backup folder, by path.
  std::vector<std::string> Backups(const std::string& folder = "") const {
    std::vector<std::string> paths;
    // With an error code instead of an exception, a folder that was never made simply gives an
    // empty list, which is what tests expecting no backup look for.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? local_ + "/Norrith/backups" : folder, error)) {
      paths.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes front() and comparisons repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // Runs one command line with strings in place of the standard streams. `input` is what standard
  // input holds, and `exports` lets a test replace single library functions while the others stay
  // those of the simulation.
  CtlResult Run(const std::vector<std::string>& arguments, const std::string& input = "",
                const CameraLibraryExports& exports = TavlinSimExports()) {
    // Without this, Calls and everything built on it would mix this run with the ones before it.
    std::remove(log_.c_str());
    // Declared before the session, which uses it until its own end. Both are gone when Run
    // returns, so the Shutdown call is in the log by the time a test reads it.
    CameraLibrary library(exports);
    CameraLibrarySession access([&library](std::string&) { return &library; });
    std::istringstream in(input);
    std::ostringstream out, err;
    CtlStreams io{in, out, err};
    CtlResult result;
    result.status = RunNorrithCtl(arguments, io, access);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  // The calls in the order they were logged. The event thread writes its lines whenever it likes,
  // possibly between two calls, so they are left out; tests that look at the call after another,
  // or at the last one, need that.
  std::vector<Call> Calls() const {
    std::vector<Call> calls;
    for (const std::string& line : ReadLines(log_)) {
      if (line.rfind("Event ", 0) == 0) continue;  // the event thread's lines
      calls.push_back({line.substr(0, line.find(' ')), line});
    }
    return calls;
  }
  std::vector<Call> CallsOf(const std::string& function) const {
    std::vector<Call> matching;
    for (const Call& call : Calls())
      if (call.function == function) matching.push_back(call);
    return matching;
  }
  // Successful opens less closes. An open that failed gave no handle and must not be counted, or a
  // test with a failing open would seem to leak one.
  int OpenHandles() const {
    int open = 0;
    for (const Call& call : Calls()) {
      if (call.function == "OpenCamera" && call.Status() == 0) ++open;
      if (call.function == "CloseCamera") --open;
    }
    return open;
  }
  // The ids opened with AccessControl.
  std::vector<std::string> ControlOpens() const {
    std::vector<std::string> ids;
    for (const Call& call : CallsOf("OpenCamera"))
      if (call.Arg("mode") == "4") ids.push_back(call.Arg("id"));
    return ids;
  }

  // The camera's table as the library saved it beside the description.
  std::vector<DefectRecord> SavedTable(std::uint32_t id) const {
    SimDescription description;
    std::string error;
    EXPECT_TRUE(LoadDescriptionFile(config_, description, error)) << error;
    const SimCameraDescription* camera = description.FindCamera(id);
    return camera ? camera->table : std::vector<DefectRecord>{};
  }

  // Must stay the first member: the paths below are made from it as the members are initialised in
  // this order.
  ScratchFolder folder_;
  std::string config_ = folder_.File("cameras.txt");
  std::string log_ = folder_.File("calls.log");
  std::string local_ = folder_.File("local");
};

// ---- write -------------------------------------------------------------------

TEST_F(CtlSim, WriteSendsOverwritesTransfersThenReadsTheTableBack) {
  const std::vector<DefectRecord> records = PixelRecords(140, 3);  // three write transfers
  WriteFile(config_, Camera(1, "  defect 9, 9, 1, 1\n"));
  const std::string table = folder_.File("table.txt");
  WriteFile(table, TableText(records));

  const CtlResult result = Run({"write", table});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(result.out, "");
  // The name holds the time of the run, so the path is taken from the folder and then put into the
  // expected message.
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(result.err, "Camera 1: its table was saved to " + backups[0] +
                            ".\nCamera 1: the table of 140 entries was written and read back equal.\n");
  EXPECT_EQ(ReadFile(backups[0]), "9, 9, 1, 1\r\n");
  // The input's order does not matter: the camera's table comes out in key order, and the
  // transfers below are built from the same order.
  EXPECT_EQ(SavedTable(1), KeyOrdered(records));

  // The transfers, built by hand: groups of 66 records, each ending in its marker.
  const std::vector<Transfer> expected = WriteTransfers(KeyOrdered(records));
  const std::vector<Call> writes = CallsOf("WriteMemory");
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    // The address is logged in hexadecimal, with or without "0x" as far as base 16 is concerned,
    // so it is compared as a number.
    EXPECT_EQ(std::strtoul(writes[i].Arg("addr").c_str(), nullptr, 16), expected[i].address) << i;
    EXPECT_EQ(writes[i].Arg("data"), Hex(expected[i].bytes)) << i;
  }
  // Opened to check it, to read the table it holds, to write, to read back:
  // observe, observe, control, observe.
  const std::vector<Call> opens = CallsOf("OpenCamera");
  ASSERT_EQ(opens.size(), 4u);
  EXPECT_EQ(opens[0].Arg("mode"), "2");
  EXPECT_EQ(opens[1].Arg("mode"), "2");
  EXPECT_EQ(opens[2].Arg("mode"), "4");
  EXPECT_EQ(opens[3].Arg("mode"), "2");
  // The table held (one entry: 8 bytes), then the read-back: 1120 bytes in 536-byte reads.
  const std::vector<Call> reads = CallsOf("ReadMemory");
  // 140 entries of 8 bytes are 1120 bytes: two reads of 536 and one of 48, after the single read
  // of the table held before.
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].Arg("bytes"), "8");
  EXPECT_EQ(reads[1].Arg("bytes"), "536");
  EXPECT_EQ(reads[3].Arg("bytes"), "48");
  // Startup first and Shutdown last; the cameras listed once.
  const std::vector<Call> calls = Calls();
  EXPECT_EQ(calls.front().function, "Startup");
  EXPECT_EQ(calls.back().function, "Shutdown");
  EXPECT_EQ(CallsOf("ListCameras").size(), 1u);
  EXPECT_TRUE(CallsOf("AddCameraEventCallback").empty());
}

TEST_F(CtlSim, WriteFromStandardInputWithoutVerifyReadsNothingBack) {
  WriteFile(config_, Camera(1));
  const CtlResult result = Run({"write", "--no-verify", "-"}, "7, 7, 4, 4\n5, 49, 1, 1\n");
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(SavedTable(1), (std::vector<DefectRecord>{{5, 49, 1, 1}, {7, 7, 4, 4}}));
  // The camera's table is empty, so even the read that comes before every write finds no entries
  // to fetch from memory. For the same reason no backup is mentioned in the message.
  EXPECT_TRUE(CallsOf("ReadMemory").empty());
  EXPECT_EQ(result.err, "Camera 1: the table of 2 entries was written; it was not read back.\n");
  // After the write only the close follows.
  const std::vector<Call> calls = Calls();
  const auto write =
      std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.function == "WriteMemory"; });
  ASSERT_NE(write, calls.end());
  // Two entries fit in one transfer, so the first WriteMemory found is also the last, and its
  // neighbours show that nothing was read back.
  EXPECT_EQ((write + 1)->function, "CloseCamera");
  EXPECT_EQ((write + 2)->function, "Shutdown");
}

TEST_F(CtlSim, RefusedLinesAreNamedByFileAndLineAndNothingIsWritten) {
  struct Case {
    std::string text;
    std::string message;  // after "FILE:"
  };
  const Case cases[] = {
      {"1, 1, 1, 1\r\n\r\n5000, 1, 1, 1\r\n", "3: Columns should be in the range [0, 2048)."},
      {"1, 1, 1, 1\n\n\n1; 2; 3; 4\n", "4: Enter one defect per line, as \"x, y, width, height\"."},
      {"  \t\n0, 1536, 1, 1", "2: Rows should be in the range [0, 1536)."},
      {"0, 0, 0, 1\n", "1: Horizontal length should be in the range [1, 2048]."},
      {"0, 0, 1, 1537\r\n", "1: Vertical length should be in the range [1, 1536]."},
      // Capacity 2 is 8 units: two pixels fit, a third position does not.
      {"1, 1, 1, 1\n2, 2, 1, 1\n1, 1, 1, 1\n3, 3, 1, 1\n",
       "4: Input data exceeds maximum capacity of the defect table."},
  };
  WriteFile(config_, Camera(1, "  defect 9, 9, 1, 1\n", 2));
  const std::string table = folder_.File("lines.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    WriteFile(table, c.text);
    // Each text is tried as a file and through standard input; only the name before the colon may
    // differ.
    CtlResult result = Run({"write", table});
    EXPECT_EQ(result.status, CTL_EXIT_REFUSED_INPUT);
    EXPECT_EQ(result.err, table + ":" + c.message + "\n");
    EXPECT_TRUE(ControlOpens().empty());
    EXPECT_TRUE(CallsOf("WriteMemory").empty());

    result = Run({"write", "-"}, c.text);
    EXPECT_EQ(result.status, CTL_EXIT_REFUSED_INPUT);
    EXPECT_EQ(result.err, "<stdin>:" + c.message + "\n");
  }
  // The description was written once, before the loop, so this one check covers every run above.
  EXPECT_EQ(SavedTable(1), (std::vector<DefectRecord>{{9, 9, 1, 1}}));
}

// A table generator that failed leaves an empty file: refused, not "written".
TEST_F(CtlSim, EmptyTableIsRefusedAndPointsToErase) {
  WriteFile(config_, Camera(1, "  defect 9, 9, 1, 1\n"));
  const std::string empty = folder_.File("empty.txt");
  // Both a text of no bytes and one of nothing but blanks and line ends count as empty.
  for (const std::string& text : {std::string(), std::string("\r\n   \r\n\t\r\n")}) {
    WriteFile(empty, text);
    for (const std::string& source : {std::string("-"), empty}) {
      // The text is handed over as standard input in both cases; when the file is named, the file
      // is what counts.
      const CtlResult result = Run({"write", source}, text);
      EXPECT_EQ(result.status, CTL_EXIT_REFUSED_INPUT);
      EXPECT_EQ(result.err, (source == "-" ? std::string("<stdin>") : empty) +
                                ": the table is empty: nothing written. To empty the camera's table, use "
                                "norrithctl erase.\n");
      EXPECT_TRUE(ControlOpens().empty());
      // The refusal comes before the table held by the camera is read, although the camera itself
      // has been chosen by then.
      EXPECT_TRUE(CallsOf("ReadMemory").empty());
    }
  }
  EXPECT_EQ(SavedTable(1), (std::vector<DefectRecord>{{9, 9, 1, 1}}));
  EXPECT_TRUE(Backups().empty());
}

// Lets one library call fail in each case, through a "fail" line placed before the camera, and
// checks the status, the single line of error text and how far the write got. The camera's table
// is empty, so there is no backup line and the first ReadMemory is already the read-back.
TEST_F(CtlSim, WriteFailuresGiveTheirExitStatusAndText) {
  struct Case {
    const char* fault;
    int status;
    const char* err;
    std::size_t writes;  // WriteMemory calls made
  };
  // 70 entries: two write transfers. The first ends in its "more" marker at
  // 0x19510, where the second begins; only the second covers 0x19518.
  const Case cases[] = {
      {"fail WriteMemory 1 camera=1 address=0x19518 status=4\n", CTL_EXIT_DATA_REFUSED,
       "Camera 1: Incorrect data format. Data not written.\n", 2},
      {"fail WriteMemory 1 camera=1 address=0x19300 status=6\n", CTL_EXIT_UNREACHABLE,
       "Camera 1: Could not communicate with the camera.\n", 1},
      // The command's third open is the one for the write.
      {"fail OpenCamera 3 status=5\n", CTL_EXIT_UNREACHABLE, "Camera 1: Could not communicate with the camera.\n", 0},
      {"fail ReadMemory 1 camera=1 address=0x19300 status=6\n", CTL_EXIT_UNREACHABLE,
       "Camera 1: Could not communicate with the camera.\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    WriteFile(config_, std::string(c.fault) + Camera(1));
    const CtlResult result = Run({"write", "-"}, TableText(PixelRecords(70)));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // The first transfer holds 66 entries of 8 bytes, 0x210 bytes from 0x19300 up to 0x19510. A
    // failure at 0x19300 therefore stops the write after one call, one at 0x19518 after two. The
    // refused open leaves none, and the failing read-back comes after both.
    EXPECT_EQ(CallsOf("WriteMemory").size(), c.writes);
    EXPECT_EQ(OpenHandles(), 0);
  }
}

// On an empty camera there is no backup to tell of: what was done is still said.
TEST_F(CtlSim, WriteOnAnEmptyCameraSaysTheTableWasWrittenAndReadBack) {
  WriteFile(config_, Camera(1));
  const CtlResult result = Run({"write", "-"}, "7, 7, 4, 4\n5, 49, 1, 1\n");
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(SavedTable(1), (std::vector<DefectRecord>{{5, 49, 1, 1}, {7, 7, 4, 4}}));
  EXPECT_TRUE(Backups().empty());
  EXPECT_EQ(result.err, "Camera 1: the table of 2 entries was written and read back equal.\n");
}

// ---- verify --------------------------------------------------------------------

// The camera answers a write transfer as done but never stores it, so it
// keeps (part of) the table it had.
TEST_F(CtlSim, ReadBackThatDiffersNamesTheFirstDifferingEntry) {
  // 67 entries: two transfers; only the second (entry 67 and the end marker)
  // covers 0x19518. The camera held them already, but entry 66 two rows high.
  const std::vector<DefectRecord> records = PixelRecords(67);
  std::vector<DefectRecord> held = KeyOrdered(records);
  // Index 65 is entry 66 in the messages, which count from 1. It is the last record of the first
  // transfer.
  held[65].height = 2;
  const std::string xy = std::to_string(held[65].x) + ", " + std::to_string(held[65].y);
  struct Case {
    std::string description;
    std::string table;
    std::string err;
  };
  // In the first case the first transfer is lost, so entry 66 keeps its old height. In the second
  // the lost transfer is the one that completes the table, so the camera still has no entry at
  // all. In the third the two entries written equal the first two held, and the old third one is
  // what shows the loss.
  const Case cases[] = {
      {"fail WriteMemory 1 silently camera=1 address=0x19300\n" + Camera(1, DefectLines(held)), TableText(records),
       "Camera 1: the read-back differs at entry 66: written \"" + xy + ", 1, 1\", the camera holds \"" + xy +
           ", 1, 2\".\n"},
      {"fail WriteMemory 1 silently camera=1 address=0x19518\n" + Camera(1), TableText(records),
       "Camera 1: the read-back differs at entry 1: written \"0, 0, 1, 1\", the camera holds no more entries.\n"},
      {"fail WriteMemory 1 silently camera=1 address=0x19300\n" +
           Camera(1, "  defect 5, 49, 1, 1\n  defect 7, 7, 4, 4\n  defect 9, 9, 1, 1\n"),
       "7, 7, 4, 4\n5, 49, 1, 1\n",
       "Camera 1: the read-back differs at entry 3: nothing more was written, the camera holds \"9, 9, 1, 1\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description.substr(0, c.description.find('\n')));
    WriteFile(config_, c.description);
    // Two of the cameras hold a table; without --no-backup a line about the saved file would stand
    // before the message compared here.
    const CtlResult result = Run({"write", "--no-backup", "-"}, c.table);
    EXPECT_EQ(result.status, CTL_EXIT_VERIFY_FAILED);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(OpenHandles(), 0);
  }
}

// ---- choosing the camera -------------------------------------------------------

TEST_F(CtlSim, CommandsRefuseCamerasAsTheDialogDoes) {
  // Choosing the camera is common to read, write and erase, so each case expects the same status
  // and the same words from all three, and no open that could change anything.
  struct Case {
    const char* name;
    std::string description;
    std::vector<std::string> cameraOption;
    int status;
    std::string err;
  };
  // A detached camera is answered like one that does not exist, whereas a locked one is listed and
  // named. Without --camera, exactly one camera must be listed.
  const Case cases[] = {
      {"no camera", "# none\n", {}, CTL_EXIT_NO_CAMERA, "0 cameras found.\n"},
      {"two cameras",
       Camera(1) + Camera(2),
       {},
       CTL_EXIT_NO_CAMERA,
       "2 cameras found.  Too many. Choose one with --camera ID.\n"},
      {"not listed", Camera(1) + Camera(2), {"--camera", "3"}, CTL_EXIT_NO_CAMERA, "Camera 3 is not listed.\n"},
      {"detached",
       Camera(1) + Camera(2, "  detached\n"),
       {"--camera", "2"},
       CTL_EXIT_NO_CAMERA,
       "Camera 2 is not listed.\n"},
      {"locked",
       Camera(1) + Camera(2, "  locked\n"),
       {"--camera", "2"},
       CTL_EXIT_NO_CAMERA,
       "Camera 2: Brimlet BX-2 found. Another program has locked this camera.\n"},
      {"no defect correction",
       Camera(5, "", 256, 0),
       {},
       CTL_EXIT_NO_CAMERA,
       "Camera 5: Brimlet BX-5 found. This camera does not have defect correction.\n"},
      {"open fails",
       "fail OpenCamera 1 status=6\n" + Camera(1),
       {},
       CTL_EXIT_UNREACHABLE,
       "Camera 1: Brimlet BX-1 found. Failed to communicate with the camera.\n"},
      {"listing fails",
       "fail ListCameras 1 status=1\n" + Camera(1),
       {},
       CTL_EXIT_NO_CAMERA,
       "The cameras could not be listed.\n"},
      {"library does not start",
       "fail Startup 1 status=1\n" + Camera(1),
       {},
       CTL_EXIT_NO_CAMERA,
       "The camera library Tavlin.dll could not be started.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(config_, c.description);
    // The description is not written again between the commands, so a fault on the first call has
    // to strike anew in each run.
    for (const char* command : {"read", "write", "erase"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> arguments{command};
      arguments.insert(arguments.end(), c.cameraOption.begin(), c.cameraOption.end());
      // The operand for write and the consent for erase keep these commands from ending in a usage
      // error before a camera is looked for.
      if (std::string(command) == "write") arguments.push_back("-");
      if (std::string(command) == "erase") arguments.push_back("--yes");
      const CtlResult result = Run(arguments, "1, 1, 1, 1\n");
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(ControlOpens().empty());
    }
  }
}

// Before the write's open, camera 1 leaves and camera 2 arrives: the single
// listed camera is now another one. The open waits until the library has
// raised both events, so it meets the changed list.
std::string g_config;
// Globals, because a plain function put in place of a library export cannot capture anything from
// the test.
std::string g_swapped;
bool g_swapSeen = false;
std::uint32_t TAVLIN_CALL OpenCameraAfterTheListChanged(std::uint32_t id, std::uint32_t mode, CameraHandle* handle) {
  // Only the open for writing is held up. The earlier ones, which choose the camera and read its
  // table, must see the first list, or there would be no choice to hold on to.
  if (mode == AccessControl) {
    EventRecorder arrived, left;
    // Both callbacks are registered before the description changes, so neither event can slip by
    // before someone listens.
    AddCameraEventCallback(&EventRecorder::Callback, CAMERA_EVENT_REACHABLE, &arrived);
    AddCameraEventCallback(&EventRecorder::Callback, CAMERA_EVENT_LEFT, &left);
    std::string error;
    EXPECT_TRUE(WriteTextFileAtomically(g_config, g_swapped, error)) << error;
    // The second wait is entered only if the first one succeeded. The outcome is kept in a global
    // for the test to check, as the command itself knows nothing of the swap.
    g_swapSeen =
        left.WaitFor({CAMERA_EVENT_LEFT, 1}).count() >= 0 && arrived.WaitFor({CAMERA_EVENT_REACHABLE, 2}).count() >= 0;
    // The library holds the addresses of two local recorders; they must be withdrawn before this
    // block ends and the recorders with it.
    RemoveCameraEventCallback(&EventRecorder::Callback, CAMERA_EVENT_REACHABLE);
    RemoveCameraEventCallback(&EventRecorder::Callback, CAMERA_EVENT_LEFT);
  }
  // The real open still asks for the id chosen earlier. By now that camera is detached, so the
  // call fails instead of reaching the other one.
  return OpenCamera(id, mode, handle);
}

TEST_F(CtlSim, TheChosenCameraIsTheOnlyOneWrittenWhateverTheListDoes) {
  // Camera 2 starts detached, so camera 1 is the only one listed and is chosen without --camera.
  WriteFile(config_, Camera(1, "  defect 1, 1, 1, 1\n") + Camera(2, "  detached\n  defect 2, 2, 1, 1\n"));
  g_config = config_;
  g_swapped = Camera(1, "  detached\n  defect 1, 1, 1, 1\n") + Camera(2, "  defect 2, 2, 1, 1\n");
  CameraLibraryExports exports = TavlinSimExports();
  exports.OpenCamera = &OpenCameraAfterTheListChanged;
  const CtlResult result = Run({"write", "--no-backup", "-"}, "7, 7, 1, 1\n", exports);
  // Without the change of the list the checks below would pass or fail for other reasons, so the
  // test stops here.
  ASSERT_TRUE(g_swapSeen) << "the library never raised the list's change";
  EXPECT_EQ(result.status, CTL_EXIT_UNREACHABLE);
  EXPECT_EQ(result.err, "Camera 1: Could not communicate with the camera.\n");
  // Control access was asked for camera 1 alone; the newcomer was not opened for writing, and its
  // table below is as it was.
  EXPECT_EQ(ControlOpens(), std::vector<std::string>{"1"});
  EXPECT_TRUE(CallsOf("WriteMemory").empty());
  EXPECT_EQ(SavedTable(2), (std::vector<DefectRecord>{{2, 2, 1, 1}}));
}

// ---- read and erase ---------------------------------------------------------------

TEST_F(CtlSim, ReadPrintsTheTableAsTheDialogsBoxHoldsIt) {
  WriteFile(
      config_,
      Camera(1, "") +
          Camera(2, DefectLines({{10, 20, 3, 1}, {5, 49, 1, 1}, {40000, 1, 1, 1}, {5, 2, 2, 2}, {10, 20, 4, 4}})));
  CtlResult result = Run({"read", "--camera", "2"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  // Of the two entries at 10, 20 only the later one is left. 40000 stands before 5, as it does
  // when read as a signed 16-bit number (-25536), and entries of equal x are ordered by y.
  EXPECT_EQ(result.out, "40000, 1, 1, 1\r\n5, 2, 2, 2\r\n5, 49, 1, 1\r\n10, 20, 4, 4\r\n");
  EXPECT_EQ(result.err, "");
  // Mode 2 is observe access: reading must not take control of the camera.
  for (const Call& open : CallsOf("OpenCamera")) EXPECT_EQ(open.Arg("mode"), "2");

  const std::string file = folder_.File("read.txt");
  result = Run({"read", "--camera", "2", "-o", file});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadFile(file), "40000, 1, 1, 1\r\n5, 2, 2, 2\r\n5, 49, 1, 1\r\n10, 20, 4, 4\r\n");

  // An empty table is a success with no output at all, not even a line end.
  result = Run({"read", "--camera", "1"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS);
  EXPECT_EQ(result.out, "");
}

TEST_F(CtlSim, FailedReadWritesNoFile) {
  WriteFile(config_, "fail ReadMemory 1 camera=1 address=0x19300 status=6\n" + Camera(1, "  defect 1, 1, 1, 1\n"));
  const std::string file = folder_.File("read.txt");
  const CtlResult result = Run({"read", "-o", file});
  EXPECT_EQ(result.status, CTL_EXIT_UNREACHABLE);
  EXPECT_EQ(result.err, "Camera 1: Could not communicate with the camera.\n");
  // The file is made only after the table has been read, so a failure leaves no empty file that
  // could be taken for an empty table.
  EXPECT_FALSE(std::ifstream(file).good());
}

TEST_F(CtlSim, EraseEmptiesTheTableAndChecksTheCount) {
  WriteFile(config_, Camera(1, DefectLines(PixelRecords(5))));
  CtlResult result = Run({"erase", "--yes"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_TRUE(SavedTable(1).empty());
  const std::vector<Call> writes = CallsOf("WriteMemory");
  // One transfer of a single 8-byte marker empties the table; the five old entries are not
  // overwritten one by one.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Arg("data"), "ffffffff00000000");
  const std::vector<Call> registers = CallsOf("ReadRegisters");
  // The last register read comes after the write: the check is on the count, which has to be 0,
  // and not on the entries.
  EXPECT_EQ(registers.back().Arg("addr"), "0x19104");
  EXPECT_EQ(registers.back().Arg("values"), "0x0");

  WriteFile(config_,
            "fail WriteMemory 1 camera=1 address=0x19300 status=6\n" + Camera(1, DefectLines(PixelRecords(5))));
  // --no-verify drops only the read-back. A write that the library itself reports as failed still
  // fails the command, and the table keeps its five entries.
  result = Run({"erase", "--yes", "--no-verify"});
  EXPECT_EQ(result.status, CTL_EXIT_UNREACHABLE);
  EXPECT_EQ(SavedTable(1).size(), 5u);
}

// The camera answers the erase's marker as written but keeps its table.
TEST_F(CtlSim, EraseThatLeavesEntriesFailsItsReadBack) {
  WriteFile(config_,
            "fail WriteMemory 1 silently camera=1 address=0x19300\n" + Camera(1, DefectLines(PixelRecords(5))));
  CtlResult result = Run({"erase", "--yes", "--no-backup"});
  EXPECT_EQ(result.status, CTL_EXIT_VERIFY_FAILED);
  EXPECT_EQ(result.err, "Camera 1: the read-back differs: the camera still holds 5 entries.\n");
  EXPECT_EQ(SavedTable(1).size(), 5u);
  // Without the read-back the answer to the write is all there is to go by, so the command reports
  // success even if the camera does not store the change.
  result = Run({"erase", "--yes", "--no-verify", "--no-backup"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS);
  // After the erase's marker, nothing is read.
  const std::vector<Call> calls = Calls();
  const auto write =
      std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.function == "WriteMemory"; });
  ASSERT_NE(write, calls.end());
  // Starts at the write, since the registers are read before it to choose the camera and learn its
  // table.
  for (auto call = write; call != calls.end(); ++call) EXPECT_NE(call->function, "ReadRegisters") << "no read-back";
}

// ---- usage -------------------------------------------------------------------------

TEST_F(CtlSim, WrongUsageTouchesNoLibrary) {
  WriteFile(config_, Camera(1, DefectLines(PixelRecords(5))));
  // Each of these is refused from the arguments alone: no command or an unknown one, an operand or
  // option the command does not take, a missing value, an id outside 1 to 4294967295 or not
  // decimal, an option given twice, or erase without --yes.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"cameras", "extra"},
      {"cameras", "--camera", "1"},
      {"read", "--camera"},
      {"read", "--camera", "0"},
      {"read", "--camera", "4294967296"},
      {"read", "--camera", "0x10"},
      {"read", "file.txt"},
      {"write"},
      {"write", "a.txt", "b.txt"},
      {"write", "--camera", "1", "--camera", "1", "-"},
      {"erase"},
      {"erase", "--camera", "1"},
      {"erase", "--yes", "--force"},
      {"erase", "--yes", "--backup-dir"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const CtlResult result = Run(arguments);
    EXPECT_EQ(result.status, CTL_EXIT_USAGE);
    EXPECT_THAT(result.err, HasSubstr("usage: norrithctl "));
    EXPECT_EQ(result.out, "");
    // Even a Startup would have left a line, so an empty log means the library was not started.
    EXPECT_TRUE(Calls().empty()) << "the library was used";
  }
  EXPECT_EQ(SavedTable(1).size(), 5u);
  const CtlResult help = Run({"--help"});
  EXPECT_EQ(help.status, CTL_EXIT_SUCCESS);
  EXPECT_THAT(help.out,
              HasSubstr("usage: norrithctl write [--camera ID] [--no-verify] [--backup-dir DIR | --no-backup] FILE|-"));

  // A command's help and the version answer on standard output, without the library.
  for (const std::vector<std::string>& asked : std::vector<std::vector<std::string>>{
           {"find", "--help"}, {"find", "--dark", "d.pgm", "-h"}, {"write", "--help"}}) {
    // In the second case -h comes after other options and still gets the help instead of a run.
    SCOPED_TRACE(asked[0] + " " + asked.back());
    const CtlResult own = Run(asked);
    EXPECT_EQ(own.status, CTL_EXIT_SUCCESS) << own.err;
    EXPECT_EQ(own.out.rfind("usage: norrithctl " + asked[0] + " ", 0), 0u) << own.out;
    // A single line end: the help of one command is its usage line and no more.
    EXPECT_EQ(std::count(own.out.begin(), own.out.end(), '\n'), 1) << own.out;
    EXPECT_EQ(own.err, "");
  }
  const CtlResult version = Run({"--version"});
  EXPECT_EQ(version.status, CTL_EXIT_SUCCESS) << version.err;
  // Only the form is checked, so the test does not have to change with each version.
  EXPECT_THAT(version.out, testing::MatchesRegex("norrithctl [0-9]+\\.[0-9]+(\\.[0-9]+)*\n"));
  EXPECT_TRUE(Calls().empty()) << "the library was used";
}

// ---- find ----------------------------------------------------------------------------

// A small camera whose sensor has a few defects of every kind, strong enough
// to be found every time.
std::string SensorCamera(unsigned capacity = 64, const std::string& extra = "", unsigned seed = 8) {
  // The seed settles where the defects lie. Tests that build the frames twice, with and without
  // extra table lines, rely on equal seeds giving equal defects. The capacity counts pixel
  // entries, and the sensor is small enough for frames to be made and searched quickly.
  return "camera 1\n  label Brimlet BX-160\n  width 160\n  height 120\n  support 4\n  capacity " +
         std::to_string(capacity) + "\n  sensor seed " + std::to_string(seed) +
         "\n  sensor strength 15 40\n  sensor hot 5\n  sensor dead 3\n  sensor bright 2\n"
         "  sensor stuck 2\n  sensor noisy 2\n  sensor cluster 2\n  sensor column 1\n  sensor partial-column 1\n"
         "  sensor row 1\n  sensor partial-row 1\n" +
         extra + "end\n";
}

// The table text as parsed lines, to compare tables whatever their line ends.
std::vector<DefectRecord> Records(const std::string& text) {
  std::vector<DefectRecord> records;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    DefectRecord r{};
    // Lines that do not begin with four numbers are skipped, and whatever follows the fourth, such
    // as a CR, is ignored. The fields are 16 bits wide, hence %hu.
    if (std::sscanf(line.c_str(), "%hu, %hu, %hu, %hu", &r.x, &r.y, &r.width, &r.height) == 4) records.push_back(r);
  }
  return records;
}

class CtlFind : public CtlSim {
 protected:
  // Writes camera 1's frames as camsim does, and reads its truth.txt.
  void TakeFrames(const std::string& description, std::uint32_t dark = 4, std::uint32_t flat = 4) {
    WriteFile(config_, description);
    // The description is parsed here directly, without the library, so taking frames adds nothing
    // to the log that the tests check.
    SimDescription parsed;
    SimParseError parseError;
    ASSERT_TRUE(ParseSimDescription(description, parsed, parseError)) << parseError.message;
    const SimCameraDescription* camera = parsed.FindCamera(1);
    ASSERT_NE(camera, nullptr);
    SimSensor sensor;
    std::string error;
    ASSERT_TRUE(sensor.Build(camera->sensor, camera->settings.width, camera->settings.height, error)) << error;
    ASSERT_TRUE(WriteSensorFrames(sensor, dark, flat, frames_, error)) << error;
    truth_ = Records(ReadFile(frames_ + "/truth.txt"));
    // The description asks for 20 defects in all. With far fewer, comparing found and planted ones
    // would prove little, so a poor sensor fails here.
    ASSERT_GE(truth_.size(), 15u);
    // Kept for Find, which adds the options of each test to them. Calling TakeFrames again
    // replaces the whole list.
    arguments_ = {"find", "--dark"};
    for (std::uint32_t i = 1; i <= dark; ++i) arguments_.push_back(Frame("dark", i));
    arguments_.push_back("--flat");
    for (std::uint32_t i = 1; i <= flat; ++i) arguments_.push_back(Frame("flat", i));
  }
  std::string Frame(const char* kind, std::uint32_t number) const {
    char name[32];
    // Three digits with leading zeros, so dark frame 1 is "/dark-001.pgm"; the names must agree
    // with those WriteSensorFrames gives its files.
    std::snprintf(name, sizeof name, "/%s-%03u.pgm", kind, number);
    return frames_ + name;
  }
  CtlResult Find(const std::vector<std::string>& more, const CameraLibraryExports& exports = TavlinSimExports()) {
    std::vector<std::string> arguments = arguments_;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(arguments, "", exports);
  }

  std::string frames_ = folder_.File("frames");
  std::vector<DefectRecord> truth_;
  std::vector<std::string> arguments_;
};

TEST_F(CtlFind, WithoutACameraTheLibraryIsNeverStarted) {
  TakeFrames(SensorCamera());
  const CtlResult result = Find({});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  // Equality works both ways: every planted defect is found and nothing else is.
  EXPECT_EQ(Records(result.out), truth_);
  EXPECT_THAT(result.err, HasSubstr("frames: 4 dark, 4 flat, 160 x 120"));
  EXPECT_TRUE(Calls().empty()) << "the library was used";
}

TEST_F(CtlFind, TheCameraGivesItsLimitsAndItsTableIsKept) {
  // A kept entry of its own, and one that covers a planted defect.
  TakeFrames(SensorCamera());
  // The frames are taken once only to learn the planted defects. One that is a single pixel then
  // becomes part of the camera's table, and the frames are taken again with that table in the
  // description.
  const auto pixel =
      std::find_if(truth_.begin(), truth_.end(), [](const DefectRecord& r) { return r.width == 1 && r.height == 1; });
  ASSERT_NE(pixel, truth_.end());
  const DefectRecord covered = *pixel;
  const std::vector<DefectRecord> kept{{150, 3, 1, 1}, covered};
  TakeFrames(SensorCamera(64, DefectLines(kept)));
  const CtlResult result = Find({"--camera", "1"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  std::vector<DefectRecord> expected = truth_;
  // Only the entry at 150, 3 is added: the other kept one is a planted defect and so is in the
  // truth already. Listed twice, it would make the tables differ.
  expected.push_back(kept.front());
  EXPECT_EQ(Records(result.out), KeyOrdered(expected));
  // Two entries are kept, and the find at the covered pixel lies inside one of them, hence the
  // single find not added.
  EXPECT_THAT(
      result.err,
      HasSubstr("kept: 2 entries (the room of 2 pixel entries) from camera 1's table; 1 finds inside them not added"));
  // Read with observe access only, closed again, nothing written.
  EXPECT_TRUE(ControlOpens().empty());
  EXPECT_TRUE(CallsOf("WriteMemory").empty());
  // Still in the order of the description, not in key order, as no write has replaced it.
  EXPECT_EQ(SavedTable(1), kept);
}

TEST_F(CtlFind, TheCamerasCapacityIsTheBudget) {
  TakeFrames(SensorCamera(5));  // 20 units: at most five pixels
  const CtlResult result = Find({"--camera", "1"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  const std::vector<DefectRecord> found = Records(result.out);
  EXPECT_FALSE(found.empty());
  EXPECT_LE(found.size(), 5u);
  // Which defects get the little room is left open here, but whatever is listed must be a planted
  // one.
  for (const DefectRecord& r : found) EXPECT_THAT(truth_, testing::Contains(r));
  EXPECT_THAT(result.err, HasSubstr(" of 5 pixel entries used"));
}

TEST_F(CtlFind, WriteGivesTheCameraTheTableAndReadsItBack) {
  // The entry at 150, 3 is not among the planted defects, so it shows whether the write kept what
  // the camera held before.
  TakeFrames(SensorCamera(64, "  defect 150, 3, 1, 1\n"));
  const std::string output = folder_.File("found.txt");
  const CtlResult result = Find({"--camera", "1", "--write", "-o", output});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(result.out, "");
  std::vector<DefectRecord> expected = truth_;
  expected.push_back({150, 3, 1, 1});
  EXPECT_EQ(SavedTable(1), KeyOrdered(expected));
  // The file and the camera must hold the same table, and standard output stays empty because -o
  // took the table.
  EXPECT_EQ(Records(ReadFile(output)), KeyOrdered(expected));
  // Observe to choose and read, control to write, observe to read back.
  std::vector<std::string> modes;
  for (const Call& open : CallsOf("OpenCamera")) modes.push_back(open.Arg("mode"));
  EXPECT_EQ(modes, (std::vector<std::string>{"2", "2", "4", "2"}));
  // The table it replaced, saved from the read that kept it.
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadFile(backups[0]), "150, 3, 1, 1\r\n");
  EXPECT_THAT(result.err, HasSubstr("Camera 1: its table was saved to " + backups[0] + ".\n"));
}

TEST_F(CtlFind, WriteChangesNothingWithoutItsBackupOrWhenTheCameraHoldsTheTableAlready) {
  TakeFrames(SensorCamera(64, "  defect 150, 3, 1, 1\n"));
  // A plain file stands where the folder's parent should be, so the backup folder cannot be made
  // under it, whatever rights the user has.
  const std::string blocked = folder_.File("blocked");
  WriteFile(blocked, "a file where the folder would be");
  CtlResult result = Find({"--camera", "1", "--write", "--backup-dir", blocked + "/backups"});
  EXPECT_EQ(result.status, CTL_EXIT_OUTPUT_FAILED);
  EXPECT_THAT(result.err, HasSubstr("Camera 1: the backup of its table could not be saved: "));
  // The backup comes before the open for writing: when it fails, control of the camera has not
  // been asked for.
  EXPECT_TRUE(ControlOpens().empty());
  EXPECT_EQ(SavedTable(1), (std::vector<DefectRecord>{{150, 3, 1, 1}}));

  // The camera holds exactly what find proposes: nothing is written, nothing saved.
  WriteFile(config_, SensorCamera(64, DefectLines(truth_)));
  result = Find({"--camera", "1", "--write"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  // Only the end is compared, since the summary of the find comes first on the same stream.
  EXPECT_THAT(result.err, testing::EndsWith("Camera 1: the camera holds this table already: nothing written.\n"));
  EXPECT_TRUE(ControlOpens().empty());
  EXPECT_TRUE(CallsOf("WriteMemory").empty());
  EXPECT_TRUE(Backups().empty());

  // The backup options belong to --write.
  result = Find({"--camera", "1", "--no-backup"});
  EXPECT_EQ(result.status, CTL_EXIT_USAGE);
}

// Two documents on standard output is wrong usage like any other: the
// refusal, then find's usage line as an unknown option shows it.
TEST_F(CtlFind, TwoOutputsOnStandardOutputAreRefusedWithTheUsageLine) {
  TakeFrames(SensorCamera());
  // An unknown option gives the usage line to compare with, so that its wording need not be
  // repeated here and can change without breaking this test.
  const CtlResult unknown = Find({"--fast"});
  ASSERT_EQ(unknown.status, CTL_EXIT_USAGE);
  const std::string usage = unknown.err.substr(unknown.err.find('\n') + 1);
  ASSERT_EQ(usage.rfind("usage: norrithctl find ", 0), 0u) << unknown.err;
  // The first case names only one output, but without -o the table goes to standard output too, so
  // the map collides with it.
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--map", "-"},
                                                  {"-o", "-", "--report", "-"},
                                                  {"-o", folder_.File("t.txt"), "--map", "-", "--report", "-"}}) {
    const CtlResult result = Find(options);
    EXPECT_EQ(result.status, CTL_EXIT_USAGE);
    EXPECT_EQ(
        result.err,
        "Only one of the table, the map and the report can go to standard output: give the others a file.\n" + usage);
    EXPECT_EQ(result.out, "");
  }
  // The refusal comes before any output is opened, including the one that was correctly given a
  // file.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("t.txt")));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(CtlFind, FailuresGiveTheirStatusAndLeaveTheOutputAndTheCameraAlone) {
  struct Case {
    const char* name;
    std::string description;
    std::vector<std::string> options;
    int status;
    std::string err;  // its first line
  };
  const std::string camera = SensorCamera(64, "  defect 150, 3, 1, 1\n");
  // 100 rows where the frames have 120, so the frames cannot belong to this camera.
  const std::string smaller = "camera 1\n  width 160\n  height 100\n  capacity 64\nend\n";
  // Usage errors are found before the library starts, the next ones while the camera is chosen or
  // its table read, and the last two only at the write. The locked camera has no label of its own;
  // the name in its message is the simulation's default.
  const Case cases[] = {
      {"write without a camera",
       camera,
       {"--write"},
       CTL_EXIT_USAGE,
       "The option --write needs --camera ID: the camera to write the table to."},
      {"keep and camera",
       camera,
       {"--camera", "1", "--keep", "k.txt"},
       CTL_EXIT_USAGE,
       "The options --keep and --camera cannot be used together: the camera's table is kept."},
      {"kept table missing",
       camera,
       {"--keep", folder_.File("missing.txt")},
       CTL_EXIT_REFUSED_INPUT,
       "Cannot read " + folder_.File("missing.txt") + "."},
      {"bad id",
       camera,
       {"--camera", "0x1"},
       CTL_EXIT_USAGE,
       "The camera id \"0x1\" is not a number from 1 to 4294967295."},
      {"limits do not fit", smaller, {"--camera", "1", "--write"}, CTL_EXIT_REFUSED_INPUT, ""},
      {"locked",
       "camera 1\n  locked\nend\n",
       {"--camera", "1"},
       CTL_EXIT_NO_CAMERA,
       "Camera 1: Brimlet BX-2048 found. Another program has locked this camera."},
      {"read fails",
       "fail ReadMemory 1 camera=1 address=0x19300 status=6\n" + camera,
       {"--camera", "1"},
       CTL_EXIT_UNREACHABLE,
       "Camera 1: Could not communicate with the camera."},
      {"data refused",
       "fail WriteMemory 1 camera=1 address=0x19300 status=4\n" + camera,
       {"--camera", "1", "--write"},
       CTL_EXIT_DATA_REFUSED,
       "Camera 1: Incorrect data format. Data not written."},
      // The camera answers the table's first transfer as done but keeps its old table.
      {"read-back differs",
       "fail WriteMemory 1 silently camera=1 address=0x19300\n" + camera,
       {"--camera", "1", "--write"},
       CTL_EXIT_VERIFY_FAILED,
       "Camera 1: the read-back "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeFrames(camera);
    // The frames come from the sound camera above. The description is then replaced, so the
    // command meets the fault or the other limits with frames that are good in themselves.
    WriteFile(config_, c.description);
    const std::string output = folder_.File("found.txt");
    // Old content makes any touch visible: a failed run must leave these bytes as they are, not an
    // empty or half-written file.
    WriteFile(output, "old\r\n");
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"-o", output});
    const CtlResult result = Find(options);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, "");
    // The failure is the last line (a failed write follows the summary), or
    // the first before the usage.
    const std::string err = result.err.substr(0, result.err.size() - 1);
    const std::string last = c.status == CTL_EXIT_USAGE
                                 ? err.substr(0, err.find('\n'))
                                 : err.substr(err.rfind('\n') == std::string::npos ? 0 : err.rfind('\n') + 1);
    // This message begins with the path of a frame, so only its end is compared.
    if (c.err.empty()) {
      EXPECT_THAT(last, testing::EndsWith(": the frame is 160 x 120, but the sensor is 160 x 100"));
    } else {
      EXPECT_EQ(last.substr(0, c.err.size()), c.err);
    }
    if (c.status == CTL_EXIT_USAGE) {
      EXPECT_TRUE(Calls().empty());
      EXPECT_EQ(SavedTable(1), (std::vector<DefectRecord>{{150, 3, 1, 1}}));
    }
    if (c.status == CTL_EXIT_DATA_REFUSED || c.status == CTL_EXIT_VERIFY_FAILED) {
      // The table was found: -o holds it, to be written again.
      EXPECT_EQ(Records(ReadFile(output)).size(), truth_.size() + 1);
    } else {
      if (c.status != CTL_EXIT_USAGE) {
        // Taking the last line equals taking everything, so no summary or second message went
        // before the failure.
        EXPECT_EQ(last + "\n", result.err) << "one line";
      }
      EXPECT_EQ(ReadFile(output), "old\r\n");
      EXPECT_TRUE(ControlOpens().empty());
    }
  }
}

// ---- verify ----------------------------------------------------------------------------

// find on raw frames, written to the camera; then frames as the camera gives
// them with its correction on (the simulated camera's own model of it), and
// verify on those against the camera's table. Seed 10 plants clusters of 3 x 2
// and 3 x 3 pixels.
constexpr unsigned VERIFY_SEED = 10;

// Adds the round trip to find's fixture: FindAndWrite gives the camera its table,
// TakeCorrectedFrames makes frames with that table applied, and Verify judges a folder of frames.
// Corrected frames go to their own folder, so the raw ones stay at hand as frames of a camera that
// masks nothing.
class CtlVerify : public CtlFind {
 protected:
  // find --write from raw frames, which must find every planted defect.
  void FindAndWrite(const std::string& description) {
    TakeFrames(description);
    const CtlResult found = Find({"--camera", "1", "--write"});
    ASSERT_EQ(found.status, CTL_EXIT_SUCCESS) << found.err;
    written_ = SavedTable(1);
    // The description passed in must not hold a table, or its entries would be kept and the two
    // would differ. The tests below then use written_ as the complete list of what can be seen.
    ASSERT_EQ(written_, truth_) << "the test needs find to have found every planted defect";
  }
  // Frames of camera 1 corrected by the table the camera holds now.
  void TakeCorrectedFrames() {
    SimDescription description;
    std::string error;
    // Loaded from the file instead of the test's own text, because the library has saved the
    // written table there.
    ASSERT_TRUE(LoadDescriptionFile(config_, description, error)) << error;
    const SimCameraDescription& camera = *description.FindCamera(1);
    SimSensor sensor;
    ASSERT_TRUE(sensor.Build(camera.sensor, camera.settings.width, camera.settings.height, error)) << error;
    const SimCorrection correction(camera.table, camera.settings.width, camera.settings.height, camera.sensor.filter);
    // The same sensor as for the raw frames, now with the correction. Four of each kind is the
    // number Verify names on its command line.
    ASSERT_TRUE(WriteSensorFrames(sensor, 4, 4, corrected_, error, SIM_REFERENCE_EXPOSURE,
                                  {false, SIM_REFERENCE_EXPOSURE, &correction}))
        << error;
  }
  CtlResult Verify(const std::string& folder, const std::vector<std::string>& more) {
    // Takes the folder as an argument so that a test can judge raw and corrected frames with the
    // same options.
    std::vector<std::string> arguments = {"verify", "--dark"};
    for (std::uint32_t i = 1; i <= 4; ++i) arguments.push_back(FrameIn(folder, "dark", i));
    arguments.push_back("--flat");
    for (std::uint32_t i = 1; i <= 4; ++i) arguments.push_back(FrameIn(folder, "flat", i));
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(arguments);
  }
  static std::string FrameIn(const std::string& folder, const char* kind, std::uint32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "/%s-%03u.pgm", kind, number);
    return folder + name;
  }
  // The listing's lines, the verdict last, without their CR LF.
  static std::vector<std::string> ListedLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));  // CR
    return lines;
  }
  // How the listing begins a defect's line: its rectangle.
  static std::string Listed(const DefectRecord& r) {
    // The two blanks at the end close the last number: without them "1, 1, 1, 1" would also match
    // a line that begins "1, 1, 1, 12".
    return std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "  ";
  }

  std::string corrected_ = folder_.File("corrected");
  std::vector<DefectRecord> written_;
};

TEST_F(CtlVerify, CorrectedFramesAfterTheWriteShowNoDefect) {
  // Once for a plain sensor and once with a colour filter pattern, where the correction works with
  // that filter.
  for (const char* extra : {"", "  sensor cfa RGGB\n"}) {
    SCOPED_TRACE(extra);
    FindAndWrite(SensorCamera(64, extra, VERIFY_SEED));
    TakeCorrectedFrames();
    const CtlResult result = Verify(corrected_, {"--camera", "1"});
    EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.out << result.err;
    // The whole output is this one line: with no defect left there is nothing to list before the
    // verdict.
    EXPECT_EQ(result.out, "passed: no defect remains in the frames; camera 1's table (" +
                              std::to_string(written_.size()) + " entries) masks every one\r\n");
    EXPECT_THAT(result.err, HasSubstr("frames: 4 dark, 4 flat, 160 x 120"));
    EXPECT_THAT(result.err, HasSubstr("remaining: 0 defects"));
    // Run removed the log of the find and its write, so these calls are those of verify alone.
    EXPECT_TRUE(ControlOpens().empty()) << "verify only reads the camera";
    EXPECT_TRUE(CallsOf("WriteMemory").empty());
  }
}

// Each kind of entry taken out of the camera's table is named, alone, as
// outside the table, with the rectangle find found for it.
TEST_F(CtlVerify, AnEntryTakenOutOfTheTableIsNamedOutsideIt) {
  FindAndWrite(SensorCamera(64, "", VERIFY_SEED));
  // Falls back to the first entry when no shape fits. The check above has failed the test by then,
  // and the fallback keeps the end iterator from being read.
  const auto first = [&](bool (*shape)(const DefectRecord&)) {
    const auto found = std::find_if(written_.begin(), written_.end(), shape);
    EXPECT_NE(found, written_.end());
    return found == written_.end() ? written_.front() : *found;
  };
  // A single pixel, an entry one column wide and several rows high, and a cluster.
  const DefectRecord dropped[] = {
      first([](const DefectRecord& r) { return r.width == 1 && r.height == 1; }),
      first([](const DefectRecord& r) { return r.width == 1 && r.height > 1; }),
      first([](const DefectRecord& r) { return r.width > 1 && r.height > 1; }),
  };
  for (const DefectRecord& out : dropped) {
    std::vector<DefectRecord> table;
    std::copy_if(written_.begin(), written_.end(), std::back_inserter(table),
                 [&](const DefectRecord& r) { return r != out; });
    // The camera now holds every entry but one, and the frames are corrected with that table, so a
    // single defect is left to see.
    WriteFile(config_, SensorCamera(64, DefectLines(table), VERIFY_SEED));
    TakeCorrectedFrames();
    const CtlResult result = Verify(corrected_, {"--camera", "1"});
    SCOPED_TRACE(result.out + result.err);
    EXPECT_EQ(result.status, CTL_EXIT_DEFECTS_REMAIN);
    const std::vector<std::string> lines = ListedLines(result.out);
    // One line for the defect and one for the verdict; a third would mean that a masked defect was
    // still seen.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(Listed(out), 0), 0u);
    EXPECT_THAT(lines[0], testing::EndsWith(", outside the table"));
    EXPECT_EQ(lines[1],
              "failed: 1 defect remains, outside camera 1's table: the table misses it (dropped for the budget, or "
              "new since the find)");
  }
}

TEST_F(CtlVerify, RawFramesAfterTheWriteShowEveryDefectInsideItsEntry) {
  FindAndWrite(SensorCamera(64, "", VERIFY_SEED));
  // The camera's table is complete but these are the frames from before the correction, as if it
  // were switched off.
  const CtlResult result = Verify(frames_, {"--camera", "1"});
  EXPECT_EQ(result.status, CTL_EXIT_DEFECTS_REMAIN) << result.err;
  const std::vector<std::string> lines = ListedLines(result.out);
  // One line for each entry, in the order of the table, and then the verdict.
  ASSERT_EQ(lines.size(), written_.size() + 1);
  for (std::size_t i = 0; i < written_.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(Listed(written_[i]), 0), 0u) << lines[i];
    EXPECT_THAT(lines[i], testing::EndsWith(", inside an entry"));
  }
  EXPECT_EQ(lines.back(), "failed: " + std::to_string(written_.size()) +
                              " defects remain, all inside entries of "
                              "camera 1's table: the camera did not mask them (its defect correction is off, or the "
                              "frames were taken before the write)");

  // The same from the table's file and the camera's limits, without the library; and as JSON.
  const std::string table = folder_.File("table.txt");
  WriteFile(table, TableText(written_));
  const CtlResult json = Verify(frames_, {"--table", table, "--limits", "160,120,64", "--json"});
  EXPECT_EQ(json.status, CTL_EXIT_DEFECTS_REMAIN) << json.err;
  EXPECT_TRUE(Calls().empty()) << "the library was used";
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseStrictJson(json.out, value, error)) << error << "\n" << json.out;
  // The JSON carries the same result as the listing. Numbers are compared through their text as it
  // stands in the document.
  EXPECT_EQ(value.members.at("passed").boolean, false);
  EXPECT_EQ(value.members.at("table").text, table);
  EXPECT_EQ(value.members.at("entries").text, std::to_string(written_.size()));
  EXPECT_THAT(value.members.at("verdict").text, HasSubstr("the camera did not mask them"));
  const std::vector<JsonValue>& remaining = value.members.at("remaining").items;
  ASSERT_EQ(remaining.size(), written_.size());
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    const auto& m = remaining[i].members;
    EXPECT_EQ(m.at("x").text, std::to_string(written_[i].x));
    EXPECT_EQ(m.at("y").text, std::to_string(written_[i].y));
    EXPECT_EQ(m.at("width").text, std::to_string(written_[i].width));
    EXPECT_EQ(m.at("height").text, std::to_string(written_[i].height));
    EXPECT_EQ(m.at("inside").boolean, true);
    // Only the type is checked, as the wording of the kind depends on which defect it is.
    EXPECT_EQ(m.at("kind").kind, JsonValue::Kind::String);
  }
}

// Raw frames against a table missing one entry: both sides at once, in the
// verdict and in the report's verify section, row by row.
TEST_F(CtlVerify, TheReportShowsEachDefectThatRemainsOnItsSide) {
  FindAndWrite(SensorCamera(64, "", VERIFY_SEED));
  const DefectRecord out = written_.front();
  std::vector<DefectRecord> table(written_.begin() + 1, written_.end());
  // The frames are still the raw ones of FindAndWrite, so all the defects show, while the table
  // now lacks the first entry.
  WriteFile(config_, SensorCamera(64, DefectLines(table), VERIFY_SEED));
  const std::string report = folder_.File("verify.html");
  const CtlResult result = Verify(frames_, {"--camera", "1", "--report", report});
  EXPECT_EQ(result.status, CTL_EXIT_DEFECTS_REMAIN) << result.err;
  // The verdict counts all of them first and then splits them: 1 outside and the rest inside,
  // which adds up to the number written.
  EXPECT_EQ(ListedLines(result.out).back(),
            "failed: " + std::to_string(written_.size()) +
                " defects remain: 1 outside camera 1's table: the table misses it (dropped for the budget, or new "
                "since the find); " +
                std::to_string(table.size()) +
                " inside its entries: the camera did not mask them (its defect correction is off, or the frames were "
                "taken before the write)");
  const std::string html = ReadFile(report);
  EXPECT_THAT(html, HasSubstr("<h1>Verify report</h1>"));
  EXPECT_THAT(html, HasSubstr("<section id=\"verify\">"));
  // The section that lists a found table belongs to find's report and has no place here.
  EXPECT_THAT(html, testing::Not(HasSubstr("<section id=\"table\">")));
  const auto row = [](const DefectRecord& r) {
    return "<td class=\"n\">" + std::to_string(r.x) + "</td><td class=\"n\">" + std::to_string(r.y) +
           "</td><td class=\"n\">" + std::to_string(r.width) + " &times; " + std::to_string(r.height) + "</td>";
  };
  // The search text leaves the class attribute open, so a row with further class names after the
  // side is counted as well.
  const auto rowsOf = [&](const char* side) {
    std::size_t count = 0;
    for (std::size_t at = html.find(std::string("<tr class=\"") + side); at != std::string::npos;
         at = html.find(std::string("<tr class=\"") + side, at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(rowsOf("outside"), 1u);
  EXPECT_EQ(rowsOf("inside"), table.size());
  const std::size_t outsideRow = html.find("<tr class=\"outside\">");
  ASSERT_NE(outsideRow, std::string::npos);
  // 5 is the length of "</td>": the cells of the rectangle must start right after the first cell
  // of the outside row, which ties the numbers to that row and not to some other one.
  EXPECT_EQ(html.find(row(out), outsideRow), html.find("</td>", outsideRow) + 5) << "the missing entry's row";
  // The map draws the missing entry's defect in the outside colour.
  const std::string title = "<title>" + Listed(out).substr(0, Listed(out).size() - 2) + ": ";
  const std::size_t mark = html.find(title);
  ASSERT_NE(mark, std::string::npos);
  // The shape is opened before the title it contains, so the nearest "<rect" before the title is
  // the mark of this defect, and the text between them holds its attributes.
  const std::size_t rect = html.rfind("<rect", mark);
  EXPECT_THAT(html.substr(rect, mark - rect), HasSubstr("fill=\"#e6194b\""));
  EXPECT_THAT(html.substr(mark, html.find("</title>", mark) - mark), testing::EndsWith(", outside the table"));
}

TEST_F(CtlVerify, RefusesWhatItCannotCompare) {
  TakeFrames(SensorCamera());
  const std::string table = folder_.File("table.txt");
  // The second line lies outside a sensor 160 wide, which the fifth case relies on.
  WriteFile(table, "1, 1, 1, 1\r\n170, 1, 1, 1\r\n");
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string err;  // its first line
  };
  const Case cases[] = {
      {{}, CTL_EXIT_USAGE, "The command verify needs --camera ID or --table FILE: the table to compare with."},
      {{"--table", table},
       CTL_EXIT_USAGE,
       "The option --table needs --limits WIDTH,HEIGHT,CAPACITY: the camera's limits check the table's lines."},
      {{"--camera", "1", "--table", table},
       CTL_EXIT_USAGE,
       "The options --camera and --table cannot be used together."},
      {{"--camera", "1", "--limits", "160,120,64"},
       CTL_EXIT_USAGE,
       "The option --limits needs --table FILE: the camera's limits check the table's lines."},
      {{"--table", table, "--limits", "160,120,64"}, CTL_EXIT_REFUSED_INPUT, table + ":2: "},
      {{"--table", table, "--limits", "160,100,64"}, CTL_EXIT_REFUSED_INPUT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    // For the last case the bad line is removed, so that the table passes and the size of the
    // frames is what gets refused. It must stay last, as the case before it needs the bad line.
    if (c.status == CTL_EXIT_REFUSED_INPUT && c.err.empty()) WriteFile(table, "1, 1, 1, 1\r\n");
    const CtlResult result = Verify(frames_, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string firstLine = result.err.substr(0, result.err.find('\n'));
    if (c.err.empty()) {
      EXPECT_THAT(firstLine, testing::EndsWith(": the frame is 160 x 120, but the sensor is 160 x 100"));
    } else {
      EXPECT_EQ(firstLine.substr(0, c.err.size()), c.err);
    }
    // Also true of the cases with --camera: they are refused for their options before any library
    // is started.
    EXPECT_TRUE(Calls().empty());
  }
}

// ---- backups -----------------------------------------------------------------------

// Camera 1's table in these tests; its label has what no file name may hold.
const std::vector<DefectRecord> HELD = {{2000, 1, 1, 1}, {5, 49, 1, 1}, {5, 2, 2, 2}};
std::string HeldCamera() { return Camera(1, DefectLines(HELD), 256, 4, "Brimlet BX/2048: \"line 3\""); }

TEST_F(CtlSim, EveryChangeFirstSavesTheTableAsReadPrintsIt) {
  WriteFile(config_, HeldCamera());
  // The output of read is the yardstick: every backup below must hold the same bytes.
  const CtlResult read = Run({"read"});
  ASSERT_EQ(read.status, CTL_EXIT_SUCCESS) << read.err;
  const std::string table = folder_.File("table.txt");
  WriteFile(table, "7, 7, 1, 1\n");
  const std::string chosen = folder_.File("chosen backups");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string folder;  // "": the default
  };
  const Case cases[] = {
      {"write", {"write", table}, ""},
      {"write from standard input", {"write", "-"}, ""},
      {"erase", {"erase", "--yes"}, ""},
      {"write to a chosen folder", {"write", "--backup-dir", chosen, table}, chosen},
      {"erase to a chosen folder", {"erase", "--backup-dir", chosen, "--yes"}, chosen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has changed the table, so each one starts again from the same camera.
    WriteFile(config_, HeldCamera());
    // Three of the cases share the default folder, so the new file is found by comparing the list
    // before and after the run.
    const std::vector<std::string> before = Backups(c.folder);
    const CtlResult result = Run(c.arguments, "7, 7, 1, 1\n");
    EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
    std::vector<std::string> added;
    for (const std::string& path : Backups(c.folder))
      if (std::find(before.begin(), before.end(), path) == before.end()) added.push_back(path);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(ReadFile(added[0]), read.out) << "the backup is what read prints, byte for byte";
    // The slash, the colon and both quotes of the label have become "_", and the last of them
    // meets the "_" before the time, hence the two in a row. The optional number allows for a name
    // that was already taken.
    EXPECT_THAT(std::filesystem::path(added[0]).filename().string(),
                testing::MatchesRegex("1_Brimlet BX_2048_ _line 3__[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z(-[0-9]+)?\\.txt"));
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), "Camera 1: its table was saved to " + added[0] + ".\n");
  }
  // Restoring is one write.
  const CtlResult restored = Run({"write", "--no-backup", Backups().front()});
  // Any of the backups would do, as all hold the same table. The file is given to write unchanged.
  EXPECT_EQ(restored.status, CTL_EXIT_SUCCESS) << restored.err;
  EXPECT_EQ(Records(Run({"read"}).out), Records(read.out));

  // --no-backup saves none; an empty table has nothing to save.
  const std::size_t saved = Backups().size();
  EXPECT_EQ(Run({"erase", "--yes", "--no-backup"}).status, CTL_EXIT_SUCCESS);
  // The erase just before has emptied the camera, so this write saves nothing although backups are
  // on.
  EXPECT_EQ(Run({"write", table}).status, CTL_EXIT_SUCCESS);
  EXPECT_EQ(Backups().size(), saved);
}

TEST_F(CtlSim, ABackupThatCannotBeSavedLeavesTheCameraAlone) {
  const std::string blocked = folder_.File("blocked");
  WriteFile(blocked, "a file where the folder would be");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool localAppData;
    std::string err;  // its start
  };
  // The first two cannot make their folder; the third has no folder at all, as neither the option
  // nor the variable names one.
  const Case cases[] = {
      {"write",
       {"write", "--backup-dir", blocked + "/backups", "-"},
       true,
       "Camera 1: the backup of its table could not be saved: " + blocked + "/backups: cannot be made: "},
      {"erase",
       {"erase", "--yes", "--backup-dir", blocked + "/backups"},
       true,
       "Camera 1: the backup of its table could not be saved: " + blocked + "/backups: cannot be made: "},
      {"no LOCALAPPDATA",
       {"write", "-"},
       false,
       "Camera 1: no backup folder: LOCALAPPDATA is not set. Name one with --backup-dir DIR, or skip the backup "
       "with --no-backup."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(config_, HeldCamera());
    const std::vector<DefectRecord> held = SavedTable(1);
    // Taken away for this one run and set again right after it, so that the other cases and the
    // rest of the fixture find it.
    if (!c.localAppData) unsetenv("LOCALAPPDATA");
    const CtlResult result = Run(c.arguments, "7, 7, 1, 1\n");
    setenv("LOCALAPPDATA", local_.c_str(), 1);
    EXPECT_EQ(result.status, CTL_EXIT_OUTPUT_FAILED);
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    EXPECT_THAT(result.err, testing::EndsWith(" Nothing written.\n"));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line";
    EXPECT_TRUE(ControlOpens().empty());
    EXPECT_TRUE(CallsOf("WriteMemory").empty());
    // Compared with what was held before the run: a failed backup must stop write and erase alike.
    EXPECT_EQ(SavedTable(1), held);
  }
}

TEST_F(CtlSim, TheTableTheCameraHoldsAlreadyIsNotWrittenAgain) {
  WriteFile(config_, HeldCamera());
  // The same entries in another order, with other line ends and blank lines.
  CtlResult result = Run({"write", "-"}, "5, 2, 2, 2\n  5, 49, 1, 1\r\n\n2000, 1, 1, 1");
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(result.err, "Camera 1: the camera holds this table already: nothing written.\n");
  EXPECT_TRUE(ControlOpens().empty());
  EXPECT_TRUE(CallsOf("WriteMemory").empty());
  EXPECT_TRUE(Backups().empty());

  // One entry a row higher is a change.
  result = Run({"write", "-"}, "5, 2, 2, 2\n5, 49, 1, 1\n2000, 1, 1, 2\n");
  // The camera still holds the three entries from above, as the first run wrote nothing. A single
  // different height is enough for a backup and a write.
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_FALSE(CallsOf("WriteMemory").empty());
  EXPECT_EQ(Backups().size(), 1u);

  // An empty table is not erased again.
  WriteFile(config_, Camera(1));
  result = Run({"erase", "--yes"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  EXPECT_EQ(result.err, "Camera 1: the table is empty already: nothing erased.\n");
  EXPECT_TRUE(ControlOpens().empty());
  EXPECT_TRUE(CallsOf("WriteMemory").empty());
}

// ---- cameras -----------------------------------------------------------------------

TEST_F(CtlSim, CamerasTellsEachCameraInTextAndJson) {
  // Each camera stands for one state: ready, locked, without defect correction, and one whose open
  // fails. The label of the second has quotes and bytes above 127, which text and JSON treat
  // differently.
  WriteFile(config_, "fail OpenCamera 1 camera=4 status=6\n" + Camera(1, DefectLines(PixelRecords(3))) +
                         Camera(2, "  locked\n", 64, 4, "Brimlet \"BX\" \xE9t\xE9") + Camera(3, "", 16, 0) + Camera(4));
  CtlResult result = Run({"cameras"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  // The fields are separated by tabs and the label's bytes go out as they are. For a camera that
  // could not be opened, "-" stands for what only an open camera can tell; the locked one still
  // shows its size.
  EXPECT_EQ(result.out,
            "1\tBrimlet BX-1\t2048\t1536\t256\t3\tready\r\n"
            "2\tBrimlet \"BX\" \xE9t\xE9\t2048\t1536\t64\t0\tlocked by another program\r\n"
            "3\tBrimlet BX-3\t2048\t1536\t16\t0\tno defect correction\r\n"
            "4\tBrimlet BX-4\t-\t-\t-\t-\tcannot be opened\r\n");
  for (const Call& open : CallsOf("OpenCamera")) EXPECT_EQ(open.Arg("mode"), "2");

  result = Run({"cameras", "--json"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseStrictJson(result.out, json, error)) << error << "\n" << result.out;
  ASSERT_EQ(json.kind, JsonValue::Kind::Array);
  ASSERT_EQ(json.items.size(), 4u);
  const char* keys[] = {"id", "label", "width", "height", "capacity", "count", "state"};
  for (const JsonValue& item : json.items) {
    ASSERT_EQ(item.kind, JsonValue::Kind::Object);
    // Exactly the seven keys, each looked up below, so an added or renamed one is noticed.
    EXPECT_EQ(item.members.size(), 7u);
    for (const char* key : keys) EXPECT_EQ(item.members.count(key), 1u) << key;
  }
  const auto& second = json.items[1].members;
  EXPECT_EQ(second.at("id").text, "2");
  EXPECT_EQ(second.at("label").text, "Brimlet \"BX\" \xC3\xA9t\xC3\xA9");  // Latin-1 é as UTF-8
  EXPECT_EQ(second.at("capacity").text, "64");
  EXPECT_EQ(second.at("state").text, "locked by another program");
  const auto& first = json.items[0].members;
  EXPECT_EQ(first.at("width").text, "2048");
  EXPECT_EQ(first.at("count").text, "3");
  EXPECT_EQ(first.at("state").text, "ready");
  const auto& fourth = json.items[3].members;
  // Null, not 0: a script can tell an unknown count from the count of an empty table.
  EXPECT_EQ(fourth.at("width").kind, JsonValue::Kind::Null);
  EXPECT_EQ(fourth.at("count").kind, JsonValue::Kind::Null);
  EXPECT_EQ(fourth.at("state").text, "cannot be opened");
}

TEST_F(CtlSim, CamerasBeyondTheFirstListingAreListedToo) {
  std::string description;
  for (unsigned id = 1; id <= 70; ++id) description += Camera(id);
  WriteFile(config_, description);
  const CtlResult result = Run({"cameras"});
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) ids.push_back(line.substr(0, line.find('\t')));
  // Counted first, because the first and last ids alone would not show a gap between them.
  ASSERT_EQ(ids.size(), 70u);
  EXPECT_EQ(ids.front(), "1");
  EXPECT_EQ(ids.back(), "70");
}

// A library that counts more cameras than any bench could hold.
std::uint32_t TAVLIN_CALL ListCamerasBeyondReason(void*, std::uint32_t, std::uint32_t* count, std::uint32_t) {
  *count = 0xFFFFFFFFu;
  // Reports success, so only the count itself can warn the caller; making room for 4294967295
  // cameras is what must not be tried.
  return STATUS_OK;
}

TEST_F(CtlSim, ACountBeyondReasonIsAFailedListing) {
  WriteFile(config_, Camera(1));
  CameraLibraryExports exports = TavlinSimExports();
  exports.ListCameras = &ListCamerasBeyondReason;
  // One command that lists the cameras and one that only chooses among them: both depend on the
  // same listing and must end the same way.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"cameras"}, {"read"}}) {
    const CtlResult result = Run(arguments, "", exports);
    EXPECT_EQ(result.status, CTL_EXIT_NO_CAMERA);
    EXPECT_EQ(result.err, "The cameras could not be listed.\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CtlSim, CamerasWithNoneListsNothing) {
  WriteFile(config_, "# none\n");
  CtlResult result = Run({"cameras", "--json"});
  // Listing no camera is a success here, unlike choosing one for read, write or erase.
  EXPECT_EQ(result.status, CTL_EXIT_SUCCESS);
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseStrictJson(result.out, json, error)) << error;
  // Standard output still holds a complete JSON document, an empty array; the sentence for people
  // goes to standard error.
  EXPECT_EQ(json.kind, JsonValue::Kind::Array);
  EXPECT_TRUE(json.items.empty());
  EXPECT_EQ(result.err, "0 cameras found.\n");
}

}  // namespace
