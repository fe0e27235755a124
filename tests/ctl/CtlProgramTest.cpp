// norrithctl.exe under Wine, run as a script runs it, against the simulated
// Tavlin.dll: its call log, its saved camera file and its faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "StrictJson.h"
#include "app/resource.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/ui/SimCameras.h"

namespace {

using testing::HasSubstr;

// n distinct single pixels inside 2048 x 1536, written in reverse key order.
std::string PixelTable(int n) {
  std::string text;
  // The index gives x = i / 40 and y = i % 40 * 7, so no two lines name the same pixel. For n =
  // 140 the first line is i = 139: "3, 133, 1, 1". y stays at 273 or less, so small tables fit a
  // 640 x 480 sensor too.
  for (int i = n; i-- > 0;) text += std::to_string(i / 40) + ", " + std::to_string(i % 40 * 7) + ", 1, 1\r\n";
  return text;
}

// Turns table text into camera block lines: "5, 49, 1, 1" and its CR LF become "  defect 5, 49, 1,
// 1" and a line feed.
std::string Defects(const std::string& table) {
  std::string lines;
  std::size_t start = 0;
  while (start < table.size()) {
    // The last line must end in CR LF like the others, since the step to the next line counts on
    // finding one.
    const std::size_t end = table.find("\r\n", start);
    lines += "  defect " + table.substr(start, end - start) + "\n";
    start = end + 2;
  }
  return lines;
}

// What one WriteMemory carried: its address, size and bytes, not its handle.
std::vector<std::string> Transfers(const std::vector<LoggedCall>& writes) {
  // The order of the writes is kept, so comparing two lists checks the sequence as well as the
  // contents.
  std::vector<std::string> transfers;
  for (const LoggedCall& w : writes) transfers.push_back(w.Arg("addr") + " " + w.Arg("bytes") + " " + w.Arg("data"));
  return transfers;
}

// Every run: Startup first, Shutdown last, no handle left open.
void ExpectCleanRun(const CtlFolder& folder) {
  // The log gathers the runs of a folder until ClearLog. After several runs the first call belongs
  // to the oldest run and the last call to the newest, while the handle count covers them all.
  const std::vector<LoggedCall> calls = folder.Calls();
  // Stops this helper before front and back are taken from an empty list; the calling test goes
  // on.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().function, "Startup");
  EXPECT_EQ(calls.back().function, "Shutdown");
  EXPECT_EQ(OpenHandlesIn(calls), 0) << "a camera handle was left open";
  EXPECT_TRUE(CallsNamed(calls, "AddCameraEventCallback").empty());
}

TEST(NorrithCtl, LibraryMissingOrIncompleteIsTold) {
  struct Case {
    LibraryPlacement placement;
    const char* err;
  };
  for (const Case& c :
       {Case{LibraryPlacement::Absent, "The camera library Tavlin.dll could not be loaded.\n"},
        Case{LibraryPlacement::WorkingFolderOnly, "The camera library Tavlin.dll could not be loaded.\n"},
        Case{LibraryPlacement::Incomplete,
             "The camera library Tavlin.dll could not be loaded: it lacks AddCameraEventCallback.\n"}}) {
    // Three commands share one folder per placement, to show that the message and status 3 do not
    // depend on the command.
    CtlFolder folder(CameraBlock(1), c.placement);
    for (const char* arguments : {"cameras", "read", "erase --yes"}) {
      SCOPED_TRACE(arguments);
      const CtlResult result = folder.Run(arguments);
      EXPECT_EQ(result.status, 3);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, "");
    }
    // No library was ever started, so there is nobody to write the log.
    EXPECT_TRUE(folder.Calls().empty());
    // Wrong usage is told before the library is looked for.
    EXPECT_EQ(folder.Run("erase").status, 1);
  }
}

TEST(NorrithCtl, EachCommandsMainPath) {
  // The second defect lies at x = 40000 on a sensor 2048 wide. Reading must show it as it is,
  // while writing the same line must be refused. Camera 2 is locked, yet the list still names it
  // and ends with status 0.
  CtlFolder folder(CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, Defects("5, 49, 1, 1\r\n40000, 1, 1, 1\r\n")) +
                   CameraBlock(2, "Brimlet BX-640", 640, 480, 64, "  locked\n"));

  CtlResult result = folder.Run("cameras");
  EXPECT_EQ(result.status, 0) << result.err;
  // Tab-separated fields in the order of the JSON checks below: id, label, width, height,
  // capacity, count and state.
  EXPECT_EQ(result.out,
            "1\tBrimlet BX-2048\t2048\t1536\t256\t2\tready\r\n"
            "2\tBrimlet BX-640\t640\t480\t64\t0\tlocked by another program\r\n");
  ExpectCleanRun(folder);

  // The JSON is read by a strict parser, not compared as text.
  result = folder.Run("cameras --json");
  EXPECT_EQ(result.status, 0) << result.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseStrictJson(result.out, json, error)) << error << "\n" << result.out;
  ASSERT_EQ(json.kind, JsonValue::Kind::Array);
  // Asserted, as the lines below index both items.
  ASSERT_EQ(json.items.size(), 2u);
  const auto& first = json.items[0].members;
  EXPECT_EQ(first.at("id").text, "1");
  EXPECT_EQ(first.at("label").text, "Brimlet BX-2048");
  EXPECT_EQ(first.at("width").text, "2048");
  EXPECT_EQ(first.at("height").text, "1536");
  EXPECT_EQ(first.at("capacity").text, "256");
  EXPECT_EQ(first.at("count").text, "2");
  EXPECT_EQ(first.at("state").text, "ready");
  EXPECT_EQ(json.items[1].members.at("state").text, "locked by another program");

  // Read: byte for byte what the dialog's box holds, CR LF included.
  result = folder.Run("read --camera 1");
  EXPECT_EQ(result.status, 0) << result.err;
  // The description lists 5, 49 first, but the output starts with 40000, 1: the printed order is
  // not the described one.
  EXPECT_EQ(result.out, "40000, 1, 1, 1\r\n5, 49, 1, 1\r\n");
  EXPECT_EQ(result.err, "");
  // The log still holds the earlier runs, so listing the cameras is held to this mode too. The
  // backup test below takes the same mode as a sign that nothing was opened to change.
  for (const LoggedCall& open : folder.CallsOf("OpenCamera")) EXPECT_EQ(open.Arg("mode"), "2");
  ExpectCleanRun(folder);
  result = folder.Run("read --camera 1 -o saved.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadWholeFile(folder.File("saved.txt")), "40000, 1, 1, 1\r\n5, 49, 1, 1\r\n");

  // What was read goes back as it is, from a file and from standard input.
  folder.WriteTextFile("table.txt", "7, 7, 4, 4\r\n\r\n5, 49, 1, 1\r\n");
  result = folder.Run("write --camera 1 table.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // The file had a blank line and its entries the other way round. The blank line was skipped, and
  // the camera holds 5, 49 before 7, 7.
  EXPECT_EQ(folder.SavedTable(1), (std::vector<DefectRecord>{{5, 49, 1, 1}, {7, 7, 4, 4}}));
  ExpectCleanRun(folder);
  result = folder.Run("write --camera 1 -", "5, 49, 1, 1\n40000, 1, 1, 1\n");
  EXPECT_EQ(result.status, 2) << "x 40000 is past the sensor";
  EXPECT_EQ(result.err, "<stdin>:2: Columns should be in the range [0, 2048).\n");

  result = folder.Run("erase --camera 1 --yes");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(folder.SavedTable(1).empty());
  EXPECT_EQ(folder.CallsOf("ReadRegisters").back().Arg("addr"), "0x19104");
  ExpectCleanRun(folder);
}

// Both sides start from the same description with an empty table. The dialog goes first and its
// transfers become the expected value, so a difference in sorting, splitting or filling shows up
// as different bytes.
TEST(NorrithCtl, WriteSendsTheSameTransfersAsTheDialogsOverwrite) {
  const std::string table = PixelTable(140);  // three transfers, the last partly filled
  const std::string description = CameraBlock(1);

  std::vector<std::string> dialog;
  {
    NorrithSession session(description);
    ASSERT_TRUE(session.Started());
    // Text is entered only once the dialog offers Read and has settled, so its start-up work does
    // not interfere with the box.
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Enabled(IDC_READ); }));
    ASSERT_TRUE(session.Settle());
    session.SetEditText(table);
    ASSERT_TRUE(session.ClickQuietly(IDC_OVERWRITE));  // an empty camera: no question
    // Copied out while the session still exists; the list is needed after its scope has ended.
    dialog = Transfers(session.CallsOf("WriteMemory"));
  }
  // Without this check, two empty lists would compare equal and the test would pass without any
  // transfer.
  ASSERT_EQ(dialog.size(), 3u);

  CtlFolder folder(description);
  folder.WriteTextFile("table.txt", table);
  const CtlResult result = folder.Run("write table.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Transfers(folder.CallsOf("WriteMemory")), dialog);
  EXPECT_EQ(folder.SavedTable(1).size(), 140u);
  ExpectCleanRun(folder);
}

TEST(NorrithCtl, EachExitStatus) {
  // One row is one run in a folder of its own. The last field has a default, so only rows that
  // need a refusing stream name it.
  struct Case {
    const char* name;
    std::string description;
    const char* arguments;
    std::string input;
    int status;
    const char* err;
    Refusing refusing = Refusing::Nothing;
  };
  // The single defect 1, 1, 1, 1 is the table that a failed command must leave in place.
  const std::string ready = CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "  defect 1, 1, 1, 1\n");
  // The rows show the meaning of the statuses: 0 done, 1 wrong usage, 2 unusable input, 3 no
  // usable camera, 4 failed communication, 5 data refused, 7 output not written. The status in a
  // fail line is the library's own and differs from the exit status: the library's 6 leads to exit
  // status 4, and its 4 to exit status 5.
  const Case cases[] = {
      {"written", ready, "write --no-backup -", "2, 2, 2, 2\n", 0,
       "Camera 1: the table of 1 entry was written and read back equal.\n"},
      // A read that fails is no end of the table.
      {"standard input cannot be read", ready, "write -", "2, 2, 2, 2\n", 2, "Cannot read standard input.\n",
       Refusing::Input},
      {"empty table", ready, "write -", "\r\n", 2,
       "<stdin>: the table is empty: nothing written. To empty the camera's table, use norrithctl erase.\n"},
      {"standard output cannot be written", ready, "read", "", 7, "standard output: cannot be written\n",
       Refusing::Output},
      {"the list to standard output", ready, "cameras", "", 7, "standard output: cannot be written\n",
       Refusing::Output},
      {"-o - is standard output", ready, "read -o -", "", 7, "standard output: cannot be written\n", Refusing::Output},
      {"no such option", ready, "write --force -", "2, 2, 2, 2\n", 1,
       "Unknown option --force.\nusage: norrithctl write [--camera ID] [--no-verify] [--backup-dir DIR | --no-backup] FILE|-\n"},
      {"refused line", ready, "write -", "2, 2, 2, 2\n2, 2, 2\n", 2,
       "<stdin>:2: Enter one defect per line, as \"x, y, width, height\".\n"},
      {"two cameras", ready + CameraBlock(2), "write -", "2, 2, 2, 2\n", 3,
       "2 cameras found.  Too many. Choose one with --camera ID.\n"},
      {"no defect correction", CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "  defect 1, 1, 1, 1\n", 0), "read",
       "", 3, "Camera 1: Brimlet BX-2048 found. This camera does not have defect correction.\n"},
      {"write transfer fails", "fail WriteMemory 1 camera=1 address=0x19300 status=6\n" + ready, "write --no-backup -",
       "2, 2, 2, 2\n", 4, "Camera 1: Could not communicate with the camera.\n"},
      {"camera refuses the data", "fail WriteMemory 1 camera=1 address=0x19300 status=4\n" + ready,
       "write --no-backup -", "2, 2, 2, 2\n", 5, "Camera 1: Incorrect data format. Data not written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per row, since a successful write changes the saved table and would alter the
    // start of the next row.
    CtlFolder folder(c.description);
    const CtlResult result = folder.Run(c.arguments, c.input, c.refusing);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    // Holds for the rows with refused output too, as nothing could be written to their file.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(OpenHandlesIn(folder.Calls()), 0);
    const std::vector<DefectRecord> written{{2, 2, 2, 2}};
    const std::vector<DefectRecord> kept{{1, 1, 1, 1}};
    // Only status 0 may change the table. Any other status, a failed transfer included, must leave
    // the old entry.
    EXPECT_EQ(folder.SavedTable(1), c.status == 0 ? written : kept);
  }
}

// The camera answers the transfer at the table's base as written but keeps
// the table it had: the write's and the erase's read-backs find it out.
TEST(NorrithCtl, ReadBackFailsWhenTheCameraKeepsOtherEntries) {
  // The camera holds 2, 2, 2, 2 and 3, 4, 1, 1. The table to write agrees in the first entry and
  // differs in y in the second, which is why the message must name entry 2.
  const std::string description =
      "fail WriteMemory 1 silently camera=1 address=0x19300\n" +
      CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "  defect 2, 2, 2, 2\n  defect 3, 4, 1, 1\n");
  struct Case {
    const char* arguments;
    const char* err;
  };
  const Case cases[] = {
      {"write --no-backup table.txt",
       "Camera 1: the read-back differs at entry 2: written \"3, 3, 1, 1\", the camera holds \"3, 4, 1, 1\".\n"},
      {"erase --yes --no-backup", "Camera 1: the read-back differs: the camera still holds 2 entries.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CtlFolder folder(description);
    // Only the write row uses this file; the erase row ignores it.
    folder.WriteTextFile("table.txt", "2, 2, 2, 2\r\n3, 3, 1, 1\r\n");
    const CtlResult result = folder.Run(c.arguments);
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    const std::vector<LoggedCall> writes = folder.CallsOf("WriteMemory");
    // One transfer and no second attempt after the read-back has failed.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Status(), 0) << "answered as written";
    EXPECT_EQ(folder.SavedTable(1), (std::vector<DefectRecord>{{2, 2, 2, 2}, {3, 4, 1, 1}}));
    ExpectCleanRun(folder);
  }
}

// read -o replaces its file whole through a temporary file of its own; a file
// it cannot make leaves nothing behind.
TEST(NorrithCtl, ReadOutputIsWholeOrNothing) {
  CtlFolder folder(CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "  defect 5, 49, 1, 1\n"));
  // Old contents of another length, so that appending to the file or leaving it alone would be
  // noticed.
  folder.WriteTextFile("saved.txt", "old\r\n");
  CtlResult result = folder.Run("read -o saved.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.ReadTextFile("saved.txt"), "5, 49, 1, 1\r\n");
  // The listing shows that the temporary file is gone as well.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"saved.txt"});

  folder.MakeFolder("taken");
  struct Case {
    const char* arguments;
    // Only the start is compared, because the first case continues with a reason that is not fixed
    // here.
    const char* err;  // its start
  };
  for (const Case& c : {Case{"read -o missing\\saved.txt", "missing\\saved.txt: cannot be written: "},
                        Case{"read -o taken", "taken: cannot be written: it is a folder"}}) {
    SCOPED_TRACE(c.arguments);
    result = folder.Run(c.arguments);
    EXPECT_EQ(result.status, 7);
    // rfind from position 0 can match only at the very start, so a result of 0 means that err
    // begins with the expected text.
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
    // The folder named missing must not have been created on the way, and no temporary file may
    // remain.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"saved.txt", "taken"}));
    EXPECT_TRUE(folder.Names("taken").empty());
  }
}

// The backups in the default folder, by path.
std::vector<std::string> Backups(const CtlFolder& folder) {
  // If the backup folder does not exist, the loop has nothing to visit and the list is empty,
  // which is how a test sees that no backup was made. The order of the paths is unspecified.
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.LocalAppData() + "\\Norrith\\backups", error))
    paths.push_back(entry.path().string());
  return paths;
}

// The entries are sorted neither by x (5, 2000, 7) nor by y (49, 3, 7), so a test cannot pass
// merely because input and output happen to share an order.
const char HELD[] = "  defect 5, 49, 1, 1\n  defect 2000, 3, 1, 1\n  defect 7, 7, 4, 4\n";

TEST(NorrithCtl, TheBackupBeforeAWriteIsWhatReadPrintsAndWritesItBack) {
  CtlFolder folder(CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, HELD));
  const CtlResult read = folder.Run("read");
  // The output of this read is the reference for the backup and for the undo, so the test stops if
  // it failed.
  ASSERT_EQ(read.status, 0) << read.err;

  folder.WriteTextFile("table.txt", "1, 1, 1, 1\r\n");
  const CtlResult written = folder.Run("write table.txt");
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(folder.SavedTable(1), (std::vector<DefectRecord>{{1, 1, 1, 1}}));
  const std::vector<std::string> backups = Backups(folder);
  ASSERT_EQ(backups.size(), 1u);
  // The backup message comes first and names the full path, which the undo below uses.
  EXPECT_EQ(written.err, "Camera 1: its table was saved to " + backups[0] +
                             ".\nCamera 1: the table of 1 entry was written and read back equal.\n");
  std::ifstream in(backups[0], std::ios::binary);
  std::ostringstream backup;
  backup << in.rdbuf();
  EXPECT_EQ(backup.str(), read.out) << "byte for byte";

  // Undoing the write is one write of the backup.
  const CtlResult undone = folder.Run("write --no-backup \"" + backups[0] + "\"");
  // The undo ran with --no-backup, so it does not save the table it replaces.
  EXPECT_EQ(undone.status, 0) << undone.err;
  // The same entries (the camera keeps them in its own order).
  EXPECT_EQ(folder.Run("read").out, read.out);
}

TEST(NorrithCtl, NothingChangesWithoutItsBackupNorWhenTheCameraHoldsTheTableAlready) {
  CtlFolder folder(CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, HELD));
  const std::vector<DefectRecord> held = folder.SavedTable(1);
  // An ordinary file in the place of a parent folder makes blocked\backups impossible to create.
  folder.WriteTextFile("blocked", "a file where the backup folder would be");
  for (const char* arguments : {"write --backup-dir blocked\\backups -", "erase --yes --backup-dir blocked\\backups"}) {
    SCOPED_TRACE(arguments);
    // Cleared so that the checks below see the calls of this command alone.
    folder.ClearLog();
    const CtlResult result = folder.Run(arguments, "1, 1, 1, 1\r\n");
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(
        result.err.rfind("Camera 1: the backup of its table could not be saved: blocked\\backups: cannot be made: ", 0),
        0u)
        << result.err;
    // The backup has to succeed before anything is sent: its failure ends the command with status
    // 7 and no WriteMemory at all.
    EXPECT_TRUE(folder.CallsOf("WriteMemory").empty());
    for (const LoggedCall& open : folder.CallsOf("OpenCamera")) EXPECT_EQ(open.Arg("mode"), "2") << "opened to change";
    EXPECT_EQ(folder.SavedTable(1), held);
    ExpectCleanRun(folder);
  }

  // The same entries, in another order: the camera's memory is not worn for nothing.
  folder.ClearLog();
  // The three held entries in a different order, so the comparison has to look at the set of
  // entries and not at their sequence.
  const CtlResult same = folder.Run("write -", "7, 7, 4, 4\n2000, 3, 1, 1\n5, 49, 1, 1\n");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "Camera 1: the camera holds this table already: nothing written.\n");
  EXPECT_TRUE(folder.CallsOf("WriteMemory").empty());
  EXPECT_FALSE(folder.CallsOf("ReadMemory").empty()) << "the table was read to compare";
  // No backup either, since nothing was about to change. The commands in the loop named their own
  // backup folder, so the default one has been empty all along.
  EXPECT_TRUE(Backups(folder).empty());
  ExpectCleanRun(folder);
}

// Folders named outside the system code page (Western here): the program
// gets its arguments and opens its files in UTF-8.
TEST(NorrithCtl, PathsOutsideTheSystemCodePage) {
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, the f of "fung" would become part of the escape before it.
  const std::string german =
      "Pr\xC3\xBC"
      "fung\\\xCE\xA9mega";                                 // Prüfung\Ωmega
  const std::string japanese = "\xE6\xA4\x9C\xE6\x9F\xBB";  // 検査
  CtlFolder folder(CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "  defect 5, 49, 1, 1\n"));
  folder.MakeFolder(german);
  folder.MakeFolder(japanese);
  folder.WriteTextFile(german + "\\table 01.txt", "7, 7, 4, 4\r\n");

  // Quoted because the file name contains a space. Input file and backup folder use different
  // scripts, so one run covers both.
  CtlResult result = folder.Run("write \"" + german + "\\table 01.txt\" --backup-dir \"" + japanese + "\\backups\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.SavedTable(1), (std::vector<DefectRecord>{{7, 7, 4, 4}}));
  const std::vector<std::string> backups = folder.Names(japanese + "\\backups");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(folder.ReadTextFile(japanese + "\\backups\\" + backups[0]), "5, 49, 1, 1\r\n");
  // The message repeats the backup folder as it was given, relative to the working folder, and in
  // UTF-8.
  EXPECT_EQ(result.err, "Camera 1: its table was saved to " + japanese + "\\backups\\" + backups[0] +
                            ".\nCamera 1: the table of 1 entry was written and read back equal.\n");

  const std::string readName = japanese + "\\\xE8\xAA\xAD\xE5\x8F\x96 01.txt";  // 読取 01.txt
  result = folder.Run("read -o \"" + readName + "\"");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.ReadTextFile(readName), "7, 7, 4, 4\r\n");

  // Messages name such files in UTF-8 too.
  result = folder.Run("write \"" + german + "\\none.txt\"");
  // A table file that does not exist counts as unusable input, status 2, and not as an output
  // error.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "Cannot read " + german + "\\none.txt.\n");
}

TEST(NorrithCtl, WritingOneOfThreeCamerasLeavesTheOtherTwoUntouched) {
  CtlFolder folder(CameraBlock(1, "Brimlet A", 2048, 1536, 256, "  defect 1, 1, 1, 1\n") +
                   CameraBlock(2, "Brimlet B", 640, 480, 64, "  defect 2, 2, 1, 1\n") +
                   CameraBlock(3, "Brimlet C", 2048, 1536, 256, "  defect 3, 3, 1, 1\n"));
  // 60 entries fit the capacity of 64, and their largest coordinates, x = 1 and y = 273, fit the
  // 640 x 480 sensor.
  folder.WriteTextFile("b.txt", PixelTable(60));
  const CtlResult result = folder.Run("write --camera 2 b.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.SavedTable(2).size(), 60u);
  EXPECT_EQ(folder.SavedTable(1), (std::vector<DefectRecord>{{1, 1, 1, 1}}));
  EXPECT_EQ(folder.SavedTable(3), (std::vector<DefectRecord>{{3, 3, 1, 1}}));
  // Only camera 2 was opened at all, and every transfer went through its handles.
  std::vector<std::string> handles;
  // The camera may be opened more than once in a run, so the handles are gathered and a write may
  // go through any one of them.
  for (const LoggedCall& open : folder.CallsOf("OpenCamera")) {
    EXPECT_EQ(open.Arg("id"), "2");
    handles.push_back(open.Arg("handle"));
  }
  for (const LoggedCall& write : folder.CallsOf("WriteMemory"))
    EXPECT_THAT(handles, testing::Contains(write.Arg("handle")));
  ExpectCleanRun(folder);
}

// The README's script: the first ```bat block under its production-line heading.
std::string ReadmeScript() {
  // Returns an empty string when the file, the heading or the block is not found, and the test
  // then fails at its first assertion.
  std::ifstream in(ProgramFolder() + "\\README.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::size_t section = readme.find("### A production-line script");
  if (section == std::string::npos) return std::string();
  const std::size_t start = readme.find("```bat\n", section);
  if (start == std::string::npos) return std::string();
  // The 7 is the length of the opening fence with its line feed: three backticks, "bat" and the
  // line end.
  const std::size_t end = readme.find("```", start + 7);
  if (end == std::string::npos) return std::string();
  std::string script;
  for (const char c : readme.substr(start + 7, end - start - 7)) {
    // The opening fence is matched with a bare LF, so the README is expected to have LF line ends.
    // The CR is added here to give the batch file CR LF.
    if (c == '\n') script += '\r';
    script += c;
  }
  return script;
}

// A small sensor with a few defects of every kind, strong enough to be found every time.
std::string LineSensor() {
  // The counts add up to 20 defects. A camera with a capacity of 64 has room for them, one with a
  // capacity of 5 has not, and the script test builds on that difference.
  return "  sensor seed 8\n  sensor strength 15 40\n  sensor hot 5\n  sensor dead 3\n  sensor bright 2\n"
         "  sensor stuck 2\n  sensor noisy 2\n  sensor cluster 2\n  sensor column 1\n  sensor partial-column 1\n"
         "  sensor row 1\n  sensor partial-row 1\n";
}

// The line finds, writes and verifies each camera; a camera whose budget
// drops finds fails verify, and the line stops there.
TEST(NorrithCtl, TheReadmesProductionLineScriptVerifiesEachCameraAndStopsAtTheFirstFailure) {
  const std::string script = ReadmeScript();
  ASSERT_FALSE(script.empty()) << "no script in the README";
  // Cameras 3 and 9 have a capacity of 64, camera 5 only 5. The line should therefore pass camera
  // 3, fail at camera 5 and not reach camera 9.
  CtlFolder folder(CameraBlock(3, "Brimlet A", 160, 120, 64, LineSensor()) +
                   CameraBlock(5, "Brimlet B", 160, 120, 5, LineSensor()) +
                   CameraBlock(9, "Brimlet D", 160, 120, 64, LineSensor()));
  folder.WriteTextFile("line.cmd", script);
  const CtlResult result = folder.RunScript("line.cmd");
  // The script hands on the exit status of the step that failed, here that of verify.
  EXPECT_EQ(result.status, 9) << result.err;
  EXPECT_EQ(result.out, "Camera 3 written and verified.\r\n");
  EXPECT_THAT(result.err, HasSubstr("Camera 5 failed verify with exit status 9: the line stops.\n"));
  // Camera 3 holds what find found in its raw frames, and its corrected frames passed.
  const std::vector<DefectRecord> written = folder.SavedTable(3);
  EXPECT_GE(written.size(), 15u);
  // The table found for camera 3 must equal the truth file stored with its raw frames, byte for
  // byte.
  EXPECT_EQ(folder.ReadTextFile("frames\\3\\raw\\truth.txt"), folder.ReadTextFile("tables\\3.txt"));
  // The count in the report must match the number of entries the camera really holds.
  EXPECT_EQ(folder.ReadTextFile("verify-3.txt"), "passed: no defect remains in the frames; camera 3's table (" +
                                                     std::to_string(written.size()) + " entries) masks every one\r\n");
  EXPECT_THAT(folder.ReadTextFile("verify-3.html"), HasSubstr("passed: no defect remains"));
  // Camera 5's table holds what its budget took; its report names the rest as missed.
  const std::size_t kept = folder.SavedTable(5).size();
  // The upper bound is camera 5's capacity. At least 2 entries show that part of the finds was
  // written before verify failed.
  EXPECT_TRUE(kept >= 2 && kept <= 5) << kept;
  // Only the end is compared, because the text before it varies with what was dropped.
  EXPECT_THAT(folder.ReadTextFile("verify-5.txt"),
              testing::EndsWith("defects remain, all outside camera 5's table: the table misses them (dropped for the "
                                "budget, or new since the find)\r\n"));
  EXPECT_THAT(folder.ReadTextFile("verify-5.html"), HasSubstr("outside the table"));
  EXPECT_TRUE(folder.SavedTable(9).empty()) << "the script went on after a failure";
  // Not even the frames of camera 9 were made, so the script stopped before its first step for
  // that camera.
  EXPECT_FALSE(folder.Exists("frames\\9")) << "the script went on after a failure";

  // A camera that cannot be used stops the line too, with its own status.
  CtlFolder locked(CameraBlock(3, "Brimlet A", 160, 120, 64, LineSensor()) +
                   CameraBlock(8, "Brimlet C", 160, 120, 64, LineSensor() + "  locked\n") +
                   CameraBlock(9, "Brimlet D", 160, 120, 64, LineSensor()));
  // A second folder with the same script. Camera 3 passes again, so the stop at camera 8 comes
  // from its lock and not from the script's start.
  locked.WriteTextFile("line.cmd", script);
  const CtlResult stopped = locked.RunScript("line.cmd");
  // Status 3 is the one norrithctl gives for a camera it cannot use.
  EXPECT_EQ(stopped.status, 3) << stopped.err;
  EXPECT_EQ(stopped.out, "Camera 3 written and verified.\r\n");
  EXPECT_THAT(stopped.err, HasSubstr("Camera 8: Brimlet C found. Another program has locked this camera.\n"));
  // The message names find and write as the failing step, where camera 5 above got as far as
  // verify.
  EXPECT_THAT(stopped.err, HasSubstr("Camera 8: find and write failed with exit status 3.\n"));
  EXPECT_TRUE(locked.SavedTable(9).empty()) << "the script went on after a failure";
}

}  // namespace
