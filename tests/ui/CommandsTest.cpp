// Read, Overwrite and Erase end to end: the real dialog against the
// simulated camera, checked through the camera's state and its call log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

#include "app/resource.h"
#include "sim/model/DescriptionFile.h"
#include "tests/ui/NorrithSession.h"
#include "tests/ui/SimCameras.h"

namespace {

// Starts the dialog against one simulated camera, fills the edit box, clicks a command button and
// answers the boxes that come up. The outcome is read from three places: the dialog's controls,
// the log of camera calls and the description file that holds the camera's table. The fixture
// keeps the session and counts camera opens from the end of the start-up detection. Numbered fault
// lines count calls from the start of the session, so they depend on that detection making exactly
// one OpenCamera call.
constexpr char K_COMMUNICATION_FAILURE[] = "Could not communicate with the camera.";
constexpr char K_OVERWRITE_QUESTION[] =
    "The new defect table will overwrite the existing table.\n\nTo append to existing defect table, click Cancel, "
    "perform Read operation, append new entries, then overwrite the table.\n\nTo overwrite the table, click OK.";

// Turns "1, 1, 1, 1" into the line "  defect 1, 1, 1, 1" of a camera block. An empty list gives an
// empty string, which describes a camera with an empty table.
std::string Defects(std::initializer_list<const char*> records) {
  std::string lines;
  for (const char* record : records) lines += std::string("  defect ") + record + "\n";
  return lines;
}

// A ready camera holding `table` lines; `faults` go before it.
std::string CameraWith(const std::string& table, const std::string& faults = "", unsigned capacity = 256,
                       unsigned width = 2048, unsigned height = 1536) {
  // The id is fixed at 1; StoredDefects looks the camera up by that id, and the "detach 1" and
  // "lock 1" commands rely on it too.
  return faults + CameraBlock(1, "Brimlet BX-2048", width, height, capacity, table);
}

// The defect records the camera keeps, as its persisted files tell them.
std::vector<std::string> StoredDefects(const NorrithSession& session) {
  SimDescription description;
  std::string error;
  // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and this
  // function returns a vector.
  EXPECT_TRUE(LoadDescriptionFile(session.DescriptionPath(), description, error)) << error;
  std::vector<std::string> records;
  const SimCameraDescription* camera = description.FindCamera(1);
  // A camera missing from the file gives the same empty result as an empty table. A detached
  // camera is still found here, which the tests that detach it rely on.
  if (!camera) return records;
  for (const DefectRecord& r : camera->table) {
    // Same spelling as a line of the edit box but without the line end, so results compare
    // directly with literals such as "5, 49, 1, 1".
    records.push_back(std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
                      std::to_string(r.height));
  }
  return records;
}

// Holds one session at a time. A test that loops over cases calls Start for each and resets
// session_ at the end of the case; TearDown then has nothing left to check, so such a test has to
// look at the open handles itself where that matters.
class Commands : public ::testing::Test {
 protected:
  void Start(const std::string& description) {
    session_ = std::make_unique<NorrithSession>(description);
    ASSERT_TRUE(session_->Started());
    // An enabled Read button shows that detection has run and found a usable camera. Clicking
    // before that would meet a disabled button.
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session_->Enabled(IDC_READ); })) << session_->Text(IDC_STATUS);
    ASSERT_TRUE(session_->Settle());
    // Taken last, after the dialog has settled, so that the open made by the start-up detection is
    // not counted as the command's.
    opensAtStart_ = session_->CallsOf("OpenCamera").size();
  }

  // Clicks, expects one box with this text and caption, answers it.
  void ClickExpectingBox(int button, const std::string& text, const std::string& caption, int answer = IDOK) {
    // The click is still in progress when this returns, because the command waits inside its
    // message box. The box must therefore be answered before WaitDone: the other way round, the
    // test would wait for a command that is waiting for the test.
    auto click = session_->Click(button);
    ASSERT_TRUE(click);
    MessageBoxInfo box;
    ASSERT_TRUE(session_->WaitForMessageBox(box));
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    // Counted before the answer, while the command is held in its box. Afterwards the command goes
    // on and closes the camera, and the difference between the two moments would be lost.
    boxWhileOpen_ = session_->OpenHandles();
    NorrithSession::Answer(box, answer);
    ASSERT_TRUE(click->WaitDone());
  }

  // Counts only what came after Start. For example, one open at start-up and two by an Overwrite
  // make three in the log and 2 here.
  std::size_t OpensSinceStart() const { return session_->CallsOf("OpenCamera").size() - opensAtStart_; }

  void TearDown() override {
    // Null when a looping test has already reset its session. The handles are counted first, since
    // only a live session can tell.
    if (session_) {
      EXPECT_EQ(session_->OpenHandles(), 0) << "a camera handle was left open";
      session_.reset();
    }
  }

  std::unique_ptr<NorrithSession> session_;
  std::size_t opensAtStart_ = 0;
  // -1 means that no box has been seen yet, so it cannot pass for a real count of 0 or 1.
  int boxWhileOpen_ = -1;
};

// ---- Read ------------------------------------------------------------------

TEST_F(Commands, ReadOfAnEmptyTableEmptiesTheBox) {
  Start(CameraWith(""));
  session_->SetEditText("old text\r\n");
  ASSERT_TRUE(session_->ClickQuietly(IDC_READ));
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "");
  EXPECT_EQ(session_->Selection(), std::make_pair(0, 0));
  ASSERT_EQ(OpensSinceStart(), 1u);
  // Read opens with mode 2, as detection does; the Overwrite tests expect mode 4.
  EXPECT_EQ(session_->CallsOf("OpenCamera").back().Arg("mode"), "2");
  // The old text is gone for good: undo does not bring it back.
  ::SendMessageA(session_->Item(IDC_DEFECT_EDIT), EM_UNDO, 0, 0);
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "");
}

TEST_F(Commands, ReadListsEntriesInKeyOrderWhateverTheImageOrder) {
  // The sensor is made 65535 wide because x 40000 would lie outside the default 2048. As a signed
  // 16-bit number 40000 is 40000 - 65536 = -25536, which is why it is expected ahead of 5. Two
  // records share the position 10, 20, and only the later one, 4, 4, may come back.
  Start(CameraWith(Defects({"10, 20, 3, 1", "5, 49, 1, 1", "40000, 1, 1, 1", "5, 2, 2, 2", "10, 20, 4, 4"}), "", 256,
                   65535, 65535));
  ASSERT_TRUE(session_->ClickQuietly(IDC_READ));
  // x from 32768 sorts first; the later record at one position wins.
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "40000, 1, 1, 1\r\n5, 2, 2, 2\r\n5, 49, 1, 1\r\n10, 20, 4, 4\r\n");
  EXPECT_EQ(session_->Selection(), std::make_pair(0, 0));
}

TEST_F(Commands, ReadFailuresKeepTheBoxText) {
  struct Case {
    const char* name;
    std::string faults;
    // 0 where the open itself fails, as there is no handle to hold; 1 where a later read fails,
    // since the box comes up before the close.
    int openWhileBoxUp;
  };
  // The start-up detection makes OpenCamera call 1, so call 2 is the one Read makes. The other two
  // faults are bound to an address or register, so they spare the detection's own register reads.
  for (const Case& c : {Case{"open fails", "fail OpenCamera 2 status=6\n", 0},
                        Case{"table read fails", "fail ReadMemory 1 address=0x19300 status=6\n", 1},
                        Case{"count read fails", "fail ReadRegisters 1 register=0x19104 status=6\n", 1}}) {
    SCOPED_TRACE(c.name);
    Start(CameraWith(Defects({"1, 1, 1, 1"}), c.faults));
    session_->SetEditText("kept\r\n");
    ClickExpectingBox(IDC_READ, K_COMMUNICATION_FAILURE, "Camera Error");
    EXPECT_EQ(boxWhileOpen_, c.openWhileBoxUp) << "the box is shown before the camera is closed";
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "kept\r\n");
    EXPECT_EQ(session_->OpenHandles(), 0);
    // Start builds the new session before the assignment destroys the old one. Without this reset
    // two sessions would be alive at once.
    session_.reset();
  }
}

TEST_F(Commands, ReadOfFiveThousandEntriesFillsTheBoxWhole) {
  std::string table;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    // Gives 100 columns of 50 rows, without duplicates and already in key order, so the expected
    // text is simply the input order. Record 137 is 1002, 1037, 1, 1.
    const std::string record = std::to_string(1000 + i / 50) + ", " + std::to_string(1000 + i % 50) + ", 1, 1";
    table += "  defect " + record + "\n";
    expected += record + "\r\n";
  }
  // Each line is 18 characters with its line end, so the text has 90000. Below 65536 the test
  // would no longer show that the box takes more than a 16-bit length.
  ASSERT_GT(expected.size(), 65535u);
  // Capacity 5000 makes the table exactly full.
  Start(CameraWith(table, "", 5000));
  ASSERT_TRUE(session_->ClickQuietly(IDC_READ));
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of 90000 characters.
  EXPECT_TRUE(session_->Text(IDC_DEFECT_EDIT) == expected) << "the box does not hold the table as read";

  // And it goes back whole: Overwrite asks, then writes the same records.
  ClickExpectingBox(IDC_OVERWRITE, K_OVERWRITE_QUESTION, "Overwrite defect table", IDOK);
  EXPECT_EQ(StoredDefects(*session_).size(), 5000u);
  // Rounded-up division at 66 records a write: 5065 / 66 = 76, that is 75 writes for 4950 records
  // and one for the last 50.
  EXPECT_EQ(session_->CallsOf("WriteMemory").size(), (5000u + 65u) / 66u);
}

// ---- Overwrite -------------------------------------------------------------

TEST_F(Commands, OverwriteOfNothingDoesNothingAtAll) {
  Start(CameraWith(Defects({"1, 1, 1, 1"})));
  // Lines of only spaces and tabs count as no entry, so the second text is as empty as the first.
  for (const char* text : {"", "\r\n   \r\n\t\r\n"}) {
    session_->SetEditText(text);
    ASSERT_TRUE(session_->ClickQuietly(IDC_OVERWRITE)) << "a box came up";
  }
  // Not even the count is read: the command has to give up before it opens the camera.
  EXPECT_EQ(OpensSinceStart(), 0u);
}

TEST_F(Commands, OverwriteOfAnEmptyCameraWritesWithoutAsking) {
  Start(CameraWith(""));
  // Out of order and with a blank line on purpose. The camera gets the three records sorted by x,
  // while the box keeps the text as typed.
  session_->SetEditText("10, 20, 3, 1\r\n5, 49, 1, 1\r\n\r\n7, 7, 4, 4\r\n");
  ASSERT_TRUE(session_->ClickQuietly(IDC_OVERWRITE));
  EXPECT_EQ(StoredDefects(*session_), (std::vector<std::string>{"5, 49, 1, 1", "7, 7, 4, 4", "10, 20, 3, 1"}));
  // Opened twice for control: once for the count, once to write.
  ASSERT_EQ(OpensSinceStart(), 2u);
  // Looked at from the end, because the log begins with the start-up detection's open, which has
  // another mode.
  const auto opens = session_->CallsOf("OpenCamera");
  EXPECT_EQ(opens[opens.size() - 1].Arg("mode"), "4");
  EXPECT_EQ(opens[opens.size() - 2].Arg("mode"), "4");
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "10, 20, 3, 1\r\n5, 49, 1, 1\r\n\r\n7, 7, 4, 4\r\n");
  // Nothing was replaced, so nothing was saved; the status line says what was done.
  EXPECT_TRUE(session_->Backups().empty());
  EXPECT_EQ(session_->Text(IDC_STATUS), "Table written. The camera's table was empty.");
}

TEST_F(Commands, OverwriteOfAFilledCameraAsksAndOnlyOkWrites) {
  struct Case {
    const char* name;
    int answer;  // 0: the box is closed
    bool written;
  };
  // Each case needs a fresh camera, since the "ok" case replaces the table and would change what
  // the next one finds.
  for (const Case& c : {Case{"cancel", IDCANCEL, false}, Case{"closed", 0, false}, Case{"ok", IDOK, true}}) {
    SCOPED_TRACE(c.name);
    Start(CameraWith(Defects({"1, 1, 1, 1"})));
    session_->SetEditText("2, 2, 2, 2\r\n");
    auto click = session_->Click(IDC_OVERWRITE);
    ASSERT_TRUE(click);
    MessageBoxInfo box;
    ASSERT_TRUE(session_->WaitForMessageBox(box));
    EXPECT_EQ(box.text, K_OVERWRITE_QUESTION);
    EXPECT_EQ(box.caption, "Overwrite defect table");
    EXPECT_EQ(box.buttons, (std::vector<int>{IDOK, IDCANCEL}));
    // Enter presses the default button, so a careless Enter leaves the camera's table as it is.
    EXPECT_EQ(box.defaultButton, IDCANCEL);
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(session_->OpenHandles(), 0) << "the question is asked with the camera closed";
    // 0 is not a button id. Windows reports a closed box that has a Cancel button as IDCANCEL, so
    // this case must end like "cancel".
    if (c.answer == 0) {
      ::PostMessageA(box.hwnd, WM_CLOSE, 0, 0);
    } else {
      NorrithSession::Answer(box, c.answer);
    }
    ASSERT_TRUE(click->WaitDone());
    EXPECT_EQ(StoredDefects(*session_),
              c.written ? std::vector<std::string>{"2, 2, 2, 2"} : std::vector<std::string>{"1, 1, 1, 1"});
    // The log must agree with the stored table: a write is present exactly when the user chose OK,
    // so a write of unchanged data would show up too.
    EXPECT_EQ(session_->CallsOf("WriteMemory").empty(), !c.written);
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "2, 2, 2, 2\r\n");
    session_.reset();
  }
}

TEST_F(Commands, OverwriteFailuresAreToldApartAndShownWithTheCameraOpen) {
  struct Case {
    const char* name;
    std::string faults;
    std::string text;
    int openWhileBoxUp;
  };
  // Opens are counted from the session's start: 1 is the detection, 2 reads the count and 3
  // writes. Status 4 on the write has its own text, while statuses 5 and 6 share the communication
  // text. Only the two failed opens leave no handle under the box.
  const Case cases[] = {
      {"write refused", "fail WriteMemory 1 address=0x19300 status=4\n", "Incorrect data format. Data not written.", 1},
      {"write fails", "fail WriteMemory 1 address=0x19300 status=6\n", K_COMMUNICATION_FAILURE, 1},
      {"first open fails", "fail OpenCamera 2 status=5\n", K_COMMUNICATION_FAILURE, 0},
      {"count read fails", "fail ReadRegisters 1 register=0x19104 status=6\n", K_COMMUNICATION_FAILURE, 1},
      {"second open fails", "fail OpenCamera 3 status=5\n", K_COMMUNICATION_FAILURE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The camera is empty so that no overwrite question comes first; ClickExpectingBox takes the
    // first box it meets, which here must be the failure.
    Start(CameraWith("", c.faults));
    session_->SetEditText("3, 3, 1, 1\r\n");
    ClickExpectingBox(IDC_OVERWRITE, c.text, "Camera Error");
    EXPECT_EQ(boxWhileOpen_, c.openWhileBoxUp);
    EXPECT_TRUE(StoredDefects(*session_).empty());
    EXPECT_EQ(session_->OpenHandles(), 0);
    session_.reset();
  }
}

TEST_F(Commands, ReadThenOverwriteWritesTheSameEntriesBack) {
  // Given out of key order, so the bytes checked below prove that the records are written sorted
  // and not in the image's order.
  Start(CameraWith(Defects({"9, 9, 1, 5", "3, 4, 5, 1", "100, 100, 2, 2"})));
  ASSERT_TRUE(session_->ClickQuietly(IDC_READ));
  ClickExpectingBox(IDC_OVERWRITE, K_OVERWRITE_QUESTION, "Overwrite defect table", IDOK);
  EXPECT_EQ(StoredDefects(*session_), (std::vector<std::string>{"3, 4, 5, 1", "9, 9, 1, 5", "100, 100, 2, 2"}));
  const auto writes = session_->CallsOf("WriteMemory");
  ASSERT_EQ(writes.size(), 1u);
  // Four hex digits for each number: 3, 4, 5, 1 is 0003000400050001, and 100 is 0064. After the
  // three records comes the closing entry ffffffff00000000, all in the single write.
  EXPECT_EQ(writes[0].Arg("data"), "000300040005000100090009000100050064006400020002ffffffff00000000");
}

// ---- Backups ---------------------------------------------------------------

// Overwrite and Erase save the table they replace where norrithctl saves its
// backups, under the same name, and the status line says where it went.
TEST_F(Commands, OverwriteAndEraseBackUpTheTableTheyReplace) {
  struct Case {
    const char* name;
    int button;
    const char* question;
    const char* caption;
    int answer;
    const char* done;
    // What the camera must hold afterwards; empty for Erase.
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"overwrite",
       IDC_OVERWRITE,
       K_OVERWRITE_QUESTION,
       "Overwrite defect table",
       IDOK,
       "Table written.",
       {"2, 2, 2, 2"}},
      {"erase", IDC_ERASE, "Confirm erase operation.", "Erase defect table", IDYES, "Table erased.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(CameraWith(Defects({"9, 9, 1, 5", "3, 4, 5, 1"})));
    session_->SetEditText("2, 2, 2, 2\r\n");
    ClickExpectingBox(c.button, c.question, c.caption, c.answer);
    EXPECT_EQ(StoredDefects(*session_), c.stored);
    const std::vector<std::string> backups = session_->Backups();
    // One file in the second case as well, so a session must not see the backups of the one before
    // it.
    ASSERT_EQ(backups.size(), 1u);
    // What Read gave before, byte for byte: norrithctl write takes it back.
    EXPECT_EQ(ReadWholeFile(backups[0]), "3, 4, 5, 1\r\n9, 9, 1, 5\r\n");
    // Only the name after the last backslash is matched: camera id, label, then a time of eight
    // digits, T, six digits, a point, three digits and Z. The digits are written out singly
    // because googletest's simple regex syntax, used on Windows, has no repeat counts.
    EXPECT_THAT(
        backups[0].substr(backups[0].rfind('\\') + 1),
        testing::MatchesRegex("1_Brimlet BX-2048_\\d\\d\\d\\d\\d\\d\\d\\dT\\d\\d\\d\\d\\d\\d\\.\\d\\d\\dZ\\.txt"));
    // The path comes from the folder listing, so the status line must name the very file that was
    // saved.
    EXPECT_EQ(session_->Text(IDC_STATUS), std::string(c.done) + " Old table saved to " + backups[0] + ".");
    session_.reset();
  }
}

TEST_F(Commands, NothingIsReplacedWhenTheBackupCannotBeSaved) {
  for (int button : {IDC_OVERWRITE, IDC_ERASE}) {
    SCOPED_TRACE(button);
    Start(CameraWith(Defects({"1, 1, 1, 1"})));
    // A file where the backup folder would be made.
    {
      // Done after Start, as the session supplies the folder. A directory cannot be created under
      // a name that a file already has, so the backup must fail.
      std::ofstream blocker(session_->LocalAppData() + "\\Norrith", std::ios::binary);
      // The inner scope closes the stream before the click, so the file is complete and no longer
      // held open by the test.
      blocker << "a file where the folder would be";
    }
    session_->SetEditText("2, 2, 2, 2\r\n");
    auto click = session_->Click(button);
    ASSERT_TRUE(click);
    MessageBoxInfo question;
    ASSERT_TRUE(session_->WaitForMessageBox(question));
    NorrithSession::Answer(question, button == IDC_OVERWRITE ? IDOK : IDYES);
    MessageBoxInfo failure;
    // The answered question may still be found for a moment, so boxes are polled until one with
    // another window handle appears.
    ASSERT_TRUE(NorrithSession::WaitUntil(
        [&] { return session_->WaitForMessageBox(failure, 100ms) && failure.hwnd != question.hwnd; }));
    // The start and the end of the message are fixed; the reason between them is left open.
    EXPECT_THAT(failure.text, testing::StartsWith("The camera's table could not be backed up: "));
    EXPECT_THAT(failure.text, testing::EndsWith(". Nothing was changed."));
    NorrithSession::Answer(failure, IDOK);
    ASSERT_TRUE(click->WaitDone());
    // Shows the order of steps: the backup comes before the first write, so its failure leaves the
    // camera's table whole.
    EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());
    EXPECT_EQ(StoredDefects(*session_), std::vector<std::string>{"1, 1, 1, 1"});
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "2, 2, 2, 2\r\n");
    session_.reset();
  }
}

// ---- Erase -----------------------------------------------------------------

TEST_F(Commands, EraseAnsweredNoDoesNothing) {
  Start(CameraWith(Defects({"1, 1, 1, 1"})));
  session_->SetEditText("kept\r\n");
  auto click = session_->Click(IDC_ERASE);
  ASSERT_TRUE(click);
  MessageBoxInfo box;
  ASSERT_TRUE(session_->WaitForMessageBox(box));
  EXPECT_EQ(box.text, "Confirm erase operation.");
  EXPECT_EQ(box.caption, "Erase defect table");
  EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(box.defaultButton, IDNO);
  EXPECT_TRUE(box.hasIcon);
  NorrithSession::Answer(box, IDNO);
  ASSERT_TRUE(click->WaitDone());
  // Erase asks before it opens the camera, unlike Overwrite, which has to read the count first to
  // know whether to ask.
  EXPECT_EQ(OpensSinceStart(), 0u);
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "kept\r\n");
  EXPECT_EQ(StoredDefects(*session_).size(), 1u);
}

TEST_F(Commands, EraseOutcomes) {
  struct Case {
    const char* name;
    std::string faults;
    bool failureBox;
    bool erased;
    // A failed write still leaves the box empty although the camera keeps its table; a failed open
    // leaves the typed text in place.
    std::string textAfter;
  };
  const Case cases[] = {
      {"erased", "", false, true, ""},
      {"erase fails: still cleared", "fail WriteMemory 1 address=0x19300 status=6\n", true, false, ""},
      {"open fails: text kept", "fail OpenCamera 2 status=5\n", true, false, "kept\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(CameraWith(Defects({"1, 1, 1, 1"}), c.faults));
    session_->SetEditText("kept\r\n");
    auto click = session_->Click(IDC_ERASE);
    ASSERT_TRUE(click);
    MessageBoxInfo box;
    ASSERT_TRUE(session_->WaitForMessageBox(box));
    NorrithSession::Answer(box, IDYES);
    if (c.failureBox) {
      // Told apart by caption, as the question may still be on screen when the first poll runs.
      // The box found is local to the lambda, so it is fetched again below for its text and its
      // answer.
      ASSERT_TRUE(NorrithSession::WaitUntil([&] {
        MessageBoxInfo next;
        return session_->WaitForMessageBox(next, 100ms) && next.caption == "Camera Error";
      }));
      MessageBoxInfo failure;
      ASSERT_TRUE(session_->WaitForMessageBox(failure));
      EXPECT_EQ(failure.text, K_COMMUNICATION_FAILURE);
      NorrithSession::Answer(failure, IDOK);
    }
    ASSERT_TRUE(click->WaitDone());
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), c.textAfter);
    EXPECT_EQ(StoredDefects(*session_).empty(), c.erased);
    EXPECT_EQ(session_->OpenHandles(), 0);
    session_.reset();
  }
}

// ---- Detection while a box is up ---------------------------------------------

TEST_F(Commands, DetectionRunsInsideAConfirmationAndOnlyTheConfirmedCameraIsTouched) {
  struct Case {
    const char* name;
    int button;
    int yes;
    // Simulator commands, run one after the other. A "detach 1" followed by an attach swaps the
    // camera under the open question.
    std::vector<std::string> camsim;  // what happens while the question is up
    std::string status;               // what the detection inside the box shows
  };
  const std::string other = "attach 2 label=Brimlet-Other width=4096 height=4096 capacity=256 support=4";
  const Case cases[] = {
      {"overwrite, camera left", IDC_OVERWRITE, IDOK, {"detach 1"}, "0 cameras found."},
      {"overwrite, camera swapped", IDC_OVERWRITE, IDOK, {"detach 1", other}, "Brimlet-Other found.\n"},
      {"erase, camera swapped", IDC_ERASE, IDYES, {"detach 1", other}, "Brimlet-Other found.\n"},
      // The same id and label, another sensor: the lines were checked against the old one.
      {"overwrite, same id with another sensor",
       IDC_OVERWRITE,
       IDOK,
       {"detach 1", "attach 1 width=640 height=480"},
       "Brimlet BX-2048 found.\n"},
      {"erase, same id with another capacity",
       IDC_ERASE,
       IDYES,
       {"detach 1", "attach 1 capacity=64"},
       "Brimlet BX-2048 found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(CameraWith(Defects({"1, 1, 1, 1"})));
    session_->SetEditText("2, 2, 1, 1\r\n");
    auto click = session_->Click(c.button);
    ASSERT_TRUE(click);
    MessageBoxInfo question;
    ASSERT_TRUE(session_->WaitForMessageBox(question));

    // Each event's detection is awaited: the last status may be the first one's too.
    for (const std::string& command : c.camsim) {
      // Read before the command runs, because the detection may already be logged when RunCamsim
      // returns.
      const std::size_t detections = session_->CallsOf("ListCameras").size();
      ASSERT_EQ(session_->RunCamsim(command), 0);
      ASSERT_TRUE(session_->WaitForCalls("ListCameras", detections + 1, 3s)) << command;
    }
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session_->Text(IDC_STATUS) == c.status; }, 2s));
    // The status line changed while this window stayed open, so the dialog goes on handling link
    // events during its own modal box.
    EXPECT_TRUE(::IsWindow(question.hwnd)) << "the question is still up";

    NorrithSession::Answer(question, c.yes);
    MessageBoxInfo failure;
    // Waits for a second window, since the answered question may not be gone yet.
    ASSERT_TRUE(NorrithSession::WaitUntil(
        [&] { return session_->WaitForMessageBox(failure, 100ms) && failure.hwnd != question.hwnd; }));
    EXPECT_EQ(failure.text, K_COMMUNICATION_FAILURE);
    NorrithSession::Answer(failure, IDOK);
    ASSERT_TRUE(click->WaitDone());
    EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());
    // In the detached cases camera 1 is gone from the link, but its stored table can still be read
    // and must be as it was.
    EXPECT_EQ(StoredDefects(*session_), std::vector<std::string>{"1, 1, 1, 1"});
    // Camera 2 may be opened by the detection, which uses mode 2. An open with mode 4 would mean
    // that the confirmed command had moved on to the wrong camera.
    for (const LoggedCall& open : session_->CallsOf("OpenCamera")) {
      if (open.Arg("id") == "2") {
        EXPECT_EQ(open.Arg("mode"), "2") << "camera 2 was only observed";
      }
    }
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "2, 2, 1, 1\r\n");
    EXPECT_EQ(session_->OpenHandles(), 0);
    session_.reset();
  }
}

TEST_F(Commands, DetectionDuringAFailureBoxOpensBesideTheCommandsHandle) {
  Start(CameraWith(Defects({"1, 1, 1, 1"}), "fail ReadMemory 1 address=0x19300 status=6\n"));
  auto click = session_->Click(IDC_READ);
  ASSERT_TRUE(click);
  MessageBoxInfo failure;
  ASSERT_TRUE(session_->WaitForMessageBox(failure));
  // The failed Read keeps its handle until its box is answered, so the detection below runs while
  // that handle is open.
  ASSERT_EQ(session_->OpenHandles(), 1);

  const auto listsBefore = session_->CallsOf("ListCameras").size();
  ASSERT_EQ(session_->RunCamsim("lock 1"), 0);
  ASSERT_TRUE(session_->WaitForCalls("ListCameras", listsBefore + 1, 2s));
  // The logged call comes before the controls are updated, so the button is awaited separately.
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return !session_->Enabled(IDC_READ); }));
  EXPECT_EQ(session_->Text(IDC_STATUS), "Brimlet BX-2048 found.\nAnother program has locked this camera.");

  NorrithSession::Answer(failure, IDOK);
  // The handle count is left to TearDown, which still finds the session here.
  ASSERT_TRUE(click->WaitDone());
}

}  // namespace
