// The find dialog while the camera fails, leaves, comes back or is swapped:
// its boxes are its own, the main dialog stays out of reach until it closes,
// and a table found for one camera reaches another only when the user says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/resource.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/find/FindDialogDriver.h"
#include "tests/ui/SimCameras.h"

namespace {

using testing::HasSubstr;

constexpr char K_CAMERA_LABEL[] = "Brimlet BX-320";
constexpr char K_KEPT_ENTRY[] = "  defect 300, 7, 1, 1\n";

std::string SensorCamera() {
  return CameraBlock(1, K_CAMERA_LABEL, 320, 240, 64,
                     std::string(K_KEPT_ENTRY) + "  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n");
}

class FindDialogFaults : public ::testing::Test {
 protected:
  // Frames of camera 1, and Norrith started with that camera ready, its
  // find dialog open with the frames in its lists.
  void SetUp() override {
    folder_ = std::make_unique<CtlFolder>(SensorCamera());
    const CtlResult taken = folder_->RunCamsim("frames 1 --dark 3 --flat 3 --out frames");
    ASSERT_EQ(taken.status, 0) << taken.err;
    for (int i = 1; i <= 3; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "frames\\dark-%03d.pgm", i);
      darks_.push_back(folder_->File(name));
      std::snprintf(name, sizeof name, "frames\\flat-%03d.pgm", i);
      flats_.push_back(folder_->File(name));
    }
    session_ = std::make_unique<NorrithSession>(SensorCamera());
    ASSERT_TRUE(session_->Started());
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session_->Enabled(IDC_READ); })) << session_->Text(IDC_STATUS);
    ASSERT_TRUE(session_->Settle());
    session_->SetEditText("1, 2, 1, 1\r\n");
    find_ = std::make_unique<FindDialog>(*session_);
    ASSERT_NE(find_->Hwnd(), nullptr);
    find_->Add(IDC_FIND_DARK_LIST, darks_);
    find_->Add(IDC_FIND_FLAT_LIST, flats_);
  }

  void TearDown() override {
    if (find_ && !find_->Gone()) ::PostMessageA(find_->Hwnd(), WM_COMMAND, IDCANCEL, 0);
    if (find_) {
      EXPECT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
    }
  }

  void FindAResult() {
    ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
    ASSERT_TRUE(find_->WaitForResult()) << find_->Text(IDC_FIND_PHASE);
  }

  // What norrithctl find gives for these frames and camera 1's limits and table.
  std::string ExpectedTable(bool withCamera = true) const {
    std::string arguments = withCamera ? "find --camera 1 --dark" : "find --dark";
    for (const std::string& path : darks_) arguments += " \"" + path + "\"";
    arguments += " --flat";
    for (const std::string& path : flats_) arguments += " \"" + path + "\"";
    const CtlResult expected = folder_->Run(arguments);
    EXPECT_EQ(expected.status, 0) << expected.err;
    return expected.out;
  }

  bool MainEnabled() const { return ::IsWindowEnabled(session_->Dialog()) != FALSE; }

  // Runs camsim's link events, each detection awaited before the next event comes.
  void LinkEvents(const std::vector<std::string>& events) const {
    for (const std::string& arguments : events) {
      const std::size_t detections = session_->CallsOf("ListCameras").size();
      ASSERT_EQ(session_->RunCamsim(arguments), 0) << arguments;
      ASSERT_TRUE(session_->WaitForCalls("ListCameras", detections + 1, 3s)) << arguments;
    }
    ASSERT_TRUE(session_->Settle());
  }

  // Clicks "Use this table" and waits for the find dialog's question.
  void UseExpectingBox(MessageBoxInfo& box) const {
    ASSERT_TRUE(find_->Click(IDC_FIND_USE_TABLE));
    ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find_->Hwnd(), box, 10s));
  }

  // The find dialog answered No: it stays, and the main dialog's box is as it was.
  void ExpectNothingUsed() const {
    ASSERT_TRUE(session_->Settle());
    EXPECT_FALSE(find_->Gone());
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
  }

  std::unique_ptr<CtlFolder> folder_;
  std::unique_ptr<NorrithSession> session_;
  std::unique_ptr<FindDialog> find_;
  std::vector<std::string> darks_, flats_;
};

TEST_F(FindDialogFaults, AFailedReadAtFindIsToldByTheFindDialogAndTheMainDialogStaysOutOfReach) {
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  EXPECT_FALSE(MainEnabled());

  // The camera's table is read again at the next Find, and that read fails.
  ASSERT_EQ(session_->RunCamsim("fail ReadMemory 1 status=6"), 0);
  ::Sleep(300);  // the library takes in its file's changes every 25 ms
  ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
  MessageBoxInfo box;
  ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find_->Hwnd(), box, 10s))
      << "no box owned by the find dialog; the main dialog's own: " << session_->AnyMessageBox();
  EXPECT_EQ(box.text, "Could not communicate with the camera.");
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  NorrithSession::Answer(box, IDOK);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return !::IsWindow(box.hwnd); }));
  ASSERT_TRUE(session_->Settle());

  // The main dialog is still disabled under the find dialog, whatever the box's closing did.
  EXPECT_FALSE(MainEnabled());
  EXPECT_TRUE(::IsWindowVisible(session_->Dialog()));
  // The failed run took the last result with it.
  EXPECT_FALSE(find_->Enabled(IDC_FIND_USE_TABLE));
  EXPECT_FALSE(find_->Enabled(IDC_FIND_SAVE_MAP));
  EXPECT_FALSE(find_->Enabled(IDC_FIND_OPEN_REPORT));
  EXPECT_EQ(find_->Text(IDC_FIND_SUMMARY), "");
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), "");
  EXPECT_TRUE(find_->Enabled(IDC_FIND_RUN));

  // Commands that reach the main dialog anyway run nothing: no read, no second find dialog.
  const std::size_t opens = session_->CallsOf("OpenCamera").size();
  ::PostMessageA(session_->Dialog(), WM_COMMAND, MAKEWPARAM(IDC_READ, BN_CLICKED),
                 reinterpret_cast<LPARAM>(session_->Item(IDC_READ)));
  ::PostMessageA(session_->Dialog(), WM_SYSCOMMAND, IDM_FIND_DEFECTS, 0);
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->CallsOf("OpenCamera").size(), opens);
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
  EXPECT_EQ(FindDialogsOf(session_->Dialog()), 1);

  // Closed, the find dialog gives the main dialog back.
  ::PostMessageA(find_->Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_TRUE(MainEnabled());
  EXPECT_TRUE(session_->Enabled(IDC_READ));
}

TEST_F(FindDialogFaults, ClosingTheMainDialogUnderTheFindDialogLosesNothing) {
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  // A close box, a close message, Esc, Enter: the main dialog stays with the find dialog over it.
  ::PostMessageA(session_->Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ::PostMessageA(session_->Dialog(), WM_CLOSE, 0, 0);
  ::PostMessageA(session_->Dialog(), WM_COMMAND, IDCANCEL, 0);
  ::PostMessageA(session_->Dialog(), WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(session_->Settle());
  EXPECT_TRUE(::IsWindowVisible(session_->Dialog()));
  EXPECT_FALSE(find_->Gone());

  // The system ending the session: the result not yet used holds it up.
  DWORD_PTR answer = 1;
  ASSERT_TRUE(::SendMessageTimeoutA(find_->Hwnd(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_EQ(answer, 0u);

  ASSERT_TRUE(find_->Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_TRUE(::IsWindowVisible(session_->Dialog()));
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), ExpectedTable());
  // And now the main dialog closes as ever.
  EXPECT_TRUE(session_->CloseWithCloseBox());
  EXPECT_TRUE(session_->WaitForExit());
}

// Whether the find dialog's thread answers within the time.
bool Answers(HWND window, UINT timeoutMs = 1000) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
}

void PostKey(HWND window, WPARAM key) {
  ::PostMessageA(window, WM_KEYDOWN, key, 0x00010001);
  ::PostMessageA(window, WM_KEYUP, key, 0xC0010001);
}

TEST_F(FindDialogFaults, ASlowCameraTableHoldsUpTheRunNotTheWindow) {
  // Every transfer of the camera's memory waits 4 s.
  ASSERT_EQ(session_->RunCamsim("delay 4000"), 0);
  ::Sleep(300);
  ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
  ASSERT_TRUE(
      NorrithSession::WaitUntil([&] { return find_->Text(IDC_FIND_PHASE) == "Reading the camera's table..."; }, 2s))
      << find_->Text(IDC_FIND_PHASE);
  EXPECT_TRUE(Answers(find_->Hwnd()));
  EXPECT_TRUE(find_->Enabled(IDC_FIND_STOP));
  EXPECT_FALSE(MainEnabled());
  ASSERT_TRUE(find_->Click(IDC_FIND_STOP));
  EXPECT_TRUE(Answers(find_->Hwnd()));
  // What the stop waits for is said.
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), "Cancelling... waiting for the camera's table, which is still being read.");
  // The transfer under way ends in its time; then the run stops with nothing.
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Enabled(IDC_FIND_RUN); }, 30s));
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), "Cancelled.");
  EXPECT_FALSE(find_->Enabled(IDC_FIND_USE_TABLE));

  // A session's end during the read stops the run too; there is no result to lose.
  ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
  ASSERT_TRUE(
      NorrithSession::WaitUntil([&] { return find_->Text(IDC_FIND_PHASE) == "Reading the camera's table..."; }, 2s));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(::SendMessageTimeoutA(find_->Hwnd(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 1000, &answer));
  EXPECT_EQ(answer, 1u);
  // Focus is not left on the disabled Cancel, where Tab and Esc would do nothing.
  ASSERT_TRUE(session_->Settle());
  EXPECT_FALSE(find_->Enabled(IDC_FIND_STOP));
  EXPECT_EQ(session_->Focus(), find_->Item(IDCANCEL));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Enabled(IDC_FIND_RUN); }, 30s));
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), "Stopped: Windows is ending the session.");

  // Back to a quick link, the same dialog finds camera 1's table.
  ASSERT_EQ(session_->RunCamsim("clear-faults"), 0);
  ::Sleep(300);
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  ASSERT_TRUE(find_->Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), ExpectedTable());
}

TEST_F(FindDialogFaults, CloseDuringASlowReadGivesTheMainDialogBackAtOnce) {
  ASSERT_EQ(session_->RunCamsim("delay 4000"), 0);
  ::Sleep(300);
  const auto closeDuringTheRead = [&] {
    ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
    ASSERT_TRUE(
        NorrithSession::WaitUntil([&] { return find_->Text(IDC_FIND_PHASE) == "Reading the camera's table..."; }, 2s));
    ASSERT_TRUE(find_->Click(IDCANCEL));
    ASSERT_TRUE(session_->Settle());
    // The read goes on out of sight; the main dialog is the user's again.
    EXPECT_FALSE(find_->Gone());
    EXPECT_FALSE(::IsWindowVisible(find_->Hwnd()));
    EXPECT_TRUE(MainEnabled());
  };
  ASSERT_NO_FATAL_FAILURE(closeDuringTheRead());
  // The camera is not free yet: a command says so and does nothing.
  auto click = session_->Click(IDC_OVERWRITE);
  ASSERT_NE(click, nullptr);
  MessageBoxInfo box;
  ASSERT_TRUE(session_->WaitForMessageBox(box));
  EXPECT_EQ(box.text,
            "The find dialog's run is still stopping: the camera is free once it has. Try again in a moment.");
  NorrithSession::Answer(box, IDOK);
  EXPECT_TRUE(click->WaitDone());
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }, 60s));
  ASSERT_TRUE(session_->Settle());
  EXPECT_TRUE(MainEnabled());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
  EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());

  // Nothing of the dialog was lost: it opens again with its frames.
  find_ = std::make_unique<FindDialog>(*session_);
  ASSERT_NE(find_->Hwnd(), nullptr);
  EXPECT_EQ(find_->Text(IDC_FIND_DARK_COUNT), std::to_string(darks_.size()) + " dark frames");
  EXPECT_EQ(find_->Text(IDC_FIND_FLAT_COUNT), std::to_string(flats_.size()) + " flat frames");

  // Norrith closed meanwhile ends once the read is over.
  ASSERT_NO_FATAL_FAILURE(closeDuringTheRead());
  ::PostMessageA(session_->Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(session_->WaitForExit(60s));
  EXPECT_TRUE(find_->Gone());
}

TEST_F(FindDialogFaults, TheKeysWorkDuringAndAfterARun) {
  ASSERT_EQ(session_->RunCamsim("delay 1500"), 0);
  ::Sleep(300);
  ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Enabled(IDC_FIND_STOP); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Focus(), find_->Item(IDC_FIND_STOP));
  ASSERT_TRUE(find_->WaitForResult()) << find_->Text(IDC_FIND_PHASE);
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Focus(), find_->Item(IDC_FIND_USE_TABLE));
  // Tab goes on from there.
  PostKey(session_->Focus(), VK_TAB);
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Focus(), find_->Item(IDC_FIND_SAVE_MAP));

  // Esc during a run: the dialog closes once the run has stopped.
  ASSERT_TRUE(find_->Click(IDC_FIND_RUN));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Enabled(IDC_FIND_STOP); }));
  ASSERT_TRUE(session_->Settle());
  PostKey(session_->Focus(), VK_ESCAPE);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }, 30s));
  ASSERT_TRUE(session_->Settle());
  EXPECT_TRUE(MainEnabled());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
}

// What the user meets at "Use this table" after link events.
enum class AtUse { Used, Asked, Refused };

struct LinkCase {
  const char* name;
  std::vector<std::string> camsim;  // the link events, in order
  const char* mainStatus;           // the main dialog's status after them
  const char* limitsText;           // and the find dialog's limits line
  AtUse atUse;
  const char* phase;     // the find dialog's phase line after them
  const char* why = "";  // what the question says of the camera there now
};

class FindDialogLinkEvents : public FindDialogFaults, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(FindDialogLinkEvents, TheTableGoesOnlyToTheCameraItWasFoundForUnlessTheUserSays) {
  const LinkCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  const std::string expected = ExpectedTable();
  ASSERT_FALSE(expected.empty());
  // Each event's detection is awaited before the next event comes.
  for (const std::string& arguments : c.camsim) {
    const std::size_t detections = session_->CallsOf("ListCameras").size();
    ASSERT_EQ(session_->RunCamsim(arguments), 0) << arguments;
    ASSERT_TRUE(session_->WaitForCalls("ListCameras", detections + 1, 3s)) << arguments;
  }
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_STATUS), c.mainStatus);
  ASSERT_TRUE(session_->Settle());
  EXPECT_THAT(find_->Text(IDC_FIND_LIMITS), HasSubstr(c.limitsText));
  EXPECT_FALSE(MainEnabled());
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), c.phase);

  ASSERT_TRUE(find_->Click(IDC_FIND_USE_TABLE));
  if (c.atUse == AtUse::Used) {
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
    ASSERT_TRUE(session_->Settle());
    EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), expected);
    return;
  }
  MessageBoxInfo box;
  ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find_->Hwnd(), box, 5s));
  EXPECT_THAT(box.text, HasSubstr("This table was found for camera Brimlet BX-320 (320 x 240 pixels)"));
  if (c.atUse == AtUse::Refused) {
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_THAT(box.text, HasSubstr("has a sensor of 640 x 480 pixels"));
    NorrithSession::Answer(box, IDOK);
  } else {
    EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(box.defaultButton, IDNO);
    EXPECT_THAT(box.text, HasSubstr(c.why));
    NorrithSession::Answer(box, IDNO);
  }
  ASSERT_TRUE(session_->Settle());
  EXPECT_FALSE(find_->Gone());
  EXPECT_FALSE(MainEnabled());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
  if (c.atUse == AtUse::Refused) return;

  // Asked again, the user says yes: the table as found.
  ASSERT_TRUE(find_->Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find_->Hwnd(), box, 5s));
  NorrithSession::Answer(box, IDYES);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), expected);
  EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindDialogLinkEvents,
    ::testing::Values(LinkCase{"SwappedForALargerSensor",
                               {"detach 1", "attach 3 label=Brimlet-BX-640 width=640 height=480 capacity=64 support=4"},
                               "Brimlet-BX-640 found.\n",
                               "Camera Brimlet-BX-640 gives the limits: 640 x 480 pixels, "
                               "room for 64 pixel / 42 column / 32 cluster entries",
                               AtUse::Refused,
                               "Done, for camera Brimlet BX-320, no longer connected."},
                      LinkCase{
                          "SwappedForTheSameSensor",
                          {"detach 1", "attach 4 label=Brimlet-BX-320b width=320 height=240 capacity=64 support=4"},
                          "Brimlet-BX-320b found.\n",
                          "Camera Brimlet-BX-320b gives the limits: 320 x 240 pixels, "
                          "room for 64 pixel / 42 column / 32 cluster entries",
                          AtUse::Asked,
                          "Done, for camera Brimlet BX-320, no longer connected.",
                          "Camera Brimlet-BX-320b is connected now."},
                      LinkCase{"Detached",
                               {"detach 1"},
                               "0 cameras found.",
                               "No usable camera",
                               AtUse::Asked,
                               "Done, for camera Brimlet BX-320. No camera is connected now.",
                               "No camera is connected now."},
                      LinkCase{"Locked",
                               {"lock 1"},
                               "Brimlet BX-320 found.\nAnother program has locked this camera.",
                               "No usable camera",
                               AtUse::Asked,
                               "Done, for camera Brimlet BX-320. Camera Brimlet BX-320 is connected now, but cannot be "
                               "used: Another program has locked this camera.",
                               "Camera Brimlet BX-320 is connected now, but cannot be used: Another program has "
                               "locked this camera."},
                      LinkCase{"TwoAttached",
                               {"attach 2 label=Brimlet-BX-320c width=320 height=240 capacity=64 support=4"},
                               "2 cameras found.  Too many.",
                               "No usable camera",
                               AtUse::Asked,
                               "Done, for camera Brimlet BX-320. 2 cameras are connected now: a table goes only to a "
                               "camera connected alone.",
                               "2 cameras are connected now: a table goes only to a camera connected alone."},
                      LinkCase{"BackWithLessRoom",
                               {"detach 1", "attach 1 capacity=32"},
                               "Brimlet BX-320 found.\n",
                               "room for 32 pixel",
                               AtUse::Asked,
                               "Done, for camera Brimlet BX-320, no longer connected.",
                               "Camera Brimlet BX-320 is connected now, with room for 32 pixel"},
                      LinkCase{"DetachedAndBack",
                               {"detach 1", "attach 1"},
                               "Brimlet BX-320 found.\n",
                               "Camera Brimlet BX-320 gives the limits: 320 x 240 pixels, "
                               "room for 64 pixel / 42 column / 32 cluster entries",
                               AtUse::Used,
                               "Done."}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A table found while no camera could be used keeps no camera's table: once
// a camera is usable, it goes in only after a question naming what the
// camera holds that the table leaves out.
struct WithoutCameraCase {
  const char* name;
  std::vector<std::string> atFind;  // the link events before Find
  std::vector<std::string> atUse;   // and after it
};

class FindDialogWithoutCamera : public FindDialogFaults, public ::testing::WithParamInterface<WithoutCameraCase> {};

TEST_P(FindDialogWithoutCamera, TheCamerasOwnEntriesAreNamedBeforeTheTableGoesIn) {
  const WithoutCameraCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LinkEvents(c.atFind));
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), "Done.");
  ASSERT_NO_FATAL_FAILURE(LinkEvents(c.atUse));
  EXPECT_THAT(find_->Text(IDC_FIND_LIMITS), HasSubstr("Camera Brimlet BX-320 gives the limits"));

  MessageBoxInfo box;
  ASSERT_NO_FATAL_FAILURE(UseExpectingBox(box));
  EXPECT_THAT(box.text, HasSubstr("This table was found without a camera"));
  EXPECT_THAT(box.text, HasSubstr("It holds 1 entry this table leaves out: \"300, 7, 1, 1\"."));
  EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(box.defaultButton, IDNO);
  NorrithSession::Answer(box, IDNO);
  ASSERT_NO_FATAL_FAILURE(ExpectNothingUsed());

  // Said yes to, the table as the frames alone gave it.
  ASSERT_NO_FATAL_FAILURE(UseExpectingBox(box));
  NorrithSession::Answer(box, IDYES);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), ExpectedTable(false));
  EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindDialogWithoutCamera,
    ::testing::Values(WithoutCameraCase{"Detached", {"detach 1"}, {"attach 1"}},
                      WithoutCameraCase{"Locked", {"lock 1"}, {"unlock 1"}},
                      WithoutCameraCase{"TwoAttached",
                                        {"attach 2 label=Brimlet-BX-320c width=320 height=240 capacity=64 support=4"},
                                        {"detach 2"}}),
    [](const ::testing::TestParamInfo<WithoutCameraCase>& info) { return std::string(info.param.name); });

TEST_F(FindDialogFaults, ATableFoundWithoutACameraAsksUnderASmallerSensor) {
  ASSERT_NO_FATAL_FAILURE(LinkEvents({"detach 1"}));
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  // An empty camera: nothing of its own to lose, but the table's lines reach past its sensor.
  ASSERT_NO_FATAL_FAILURE(LinkEvents({"attach 3 label=Brimlet-BX-160 width=160 height=120 capacity=64 support=4"}));
  MessageBoxInfo box;
  ASSERT_NO_FATAL_FAILURE(UseExpectingBox(box));
  EXPECT_THAT(box.text, HasSubstr("Camera Brimlet-BX-160 (160 x 120 pixels) is connected now."));
  EXPECT_THAT(box.text, HasSubstr(" entries lie outside its sensor: \""));
  EXPECT_THAT(box.text, testing::Not(HasSubstr("leaves out")));
  NorrithSession::Answer(box, IDNO);
  ASSERT_NO_FATAL_FAILURE(ExpectNothingUsed());
}

// Another program changes the camera's table after Find: the table the run
// kept is no longer what the camera holds, and the user hears of it.
TEST_F(FindDialogFaults, ACameraTableChangedAfterFindIsNamedBeforeTheTableGoesIn) {
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  const std::string added = CameraBlock(1, K_CAMERA_LABEL, 320, 240, 64,
                                        std::string(K_KEPT_ENTRY) +
                                            "  defect 20, 30, 1, 1\n  sensor seed 21\n  sensor strength 15 40\n"
                                            "  sensor hot 6\n");
  session_->RewriteDescription(added);
  ::Sleep(300);  // the library takes in its file's changes every 25 ms
  MessageBoxInfo box;
  ASSERT_NO_FATAL_FAILURE(UseExpectingBox(box));
  EXPECT_THAT(box.text, HasSubstr("The table of camera Brimlet BX-320 changed after Find: it holds 2 entries, the run "
                                  "kept 1 entry."));
  EXPECT_THAT(box.text, HasSubstr("\"20, 30, 1, 1\""));
  EXPECT_EQ(box.defaultButton, IDNO);
  NorrithSession::Answer(box, IDNO);
  ASSERT_NO_FATAL_FAILURE(ExpectNothingUsed());

  // The camera holds what the run kept again: no question.
  session_->RewriteDescription(SensorCamera());
  ::Sleep(300);
  ASSERT_TRUE(find_->Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find_->Gone(); })) << session_->AnyMessageBox();
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), ExpectedTable());
}

// The answer was for the camera connected when it was asked: another that
// comes during the question is checked again before the table goes in.
TEST_F(FindDialogFaults, AnAnswerHoldsOnlyForTheCameraItWasAskedAbout) {
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  ASSERT_NO_FATAL_FAILURE(
      LinkEvents({"detach 1", "attach 4 label=Brimlet-BX-320b width=320 height=240 capacity=64 support=4"}));
  MessageBoxInfo box;
  ASSERT_NO_FATAL_FAILURE(UseExpectingBox(box));
  EXPECT_THAT(box.text, HasSubstr("Camera Brimlet-BX-320b is connected now."));
  // While the question is up, that camera leaves and one of another sensor arrives.
  ASSERT_NO_FATAL_FAILURE(
      LinkEvents({"detach 4", "attach 3 label=Brimlet-BX-640 width=640 height=480 capacity=64 support=4"}));
  EXPECT_TRUE(::IsWindow(box.hwnd));
  NorrithSession::Answer(box, IDYES);
  MessageBoxInfo refusal;
  ASSERT_TRUE(NorrithSession::WaitUntil(
      [&] { return NorrithSession::WaitForMessageBoxOf(find_->Hwnd(), refusal, 100ms) && refusal.hwnd != box.hwnd; }));
  EXPECT_THAT(refusal.text, HasSubstr("Camera Brimlet-BX-640 has a sensor of 640 x 480 pixels"));
  EXPECT_EQ(refusal.buttons, std::vector<int>{IDOK});
  NorrithSession::Answer(refusal, IDOK);
  ASSERT_NO_FATAL_FAILURE(ExpectNothingUsed());
  EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());
}

// A click posted to a button the dialog has disabled does nothing.
TEST_F(FindDialogFaults, APostedCancelWithNoRunDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(FindAResult());
  ASSERT_FALSE(find_->Enabled(IDC_FIND_STOP));
  ::PostMessageA(find_->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_FIND_STOP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(find_->Item(IDC_FIND_STOP)));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(find_->Text(IDC_FIND_PHASE), "Done.");
  EXPECT_TRUE(find_->Enabled(IDC_FIND_USE_TABLE));
}

}  // namespace
