// Camera detection on every link event, seen on the real dialog.
#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/ui/NorrithSession.h"
#include "tests/ui/SimCameras.h"

namespace {

// Starts the dialog with different simulated cameras, or changes them while it runs, and checks
// what detection leaves in the status line, the buttons, the limits text and the call log. A link
// event is followed by a detection, which lists the cameras and opens one only when it is alone
// and not locked. Since detection runs on its own time, the tests wait for a logged call or a
// changed control before they compare anything.
constexpr char K_LIMITS256[] =
    "Camera Brimlet BX-2048 is limited to \n256 pixel / 170 column / 128 cluster mask entries or combination thereof";

bool ButtonsEnabled(const NorrithSession& s) {
  return s.Enabled(IDC_READ) && s.Enabled(IDC_OVERWRITE) && s.Enabled(IDC_ERASE);
}
// Not the negation of ButtonsEnabled: with one button on and two off, both functions return false,
// so a mixed state fails either check.
bool ButtonsDisabled(const NorrithSession& s) {
  return !s.Enabled(IDC_READ) && !s.Enabled(IDC_OVERWRITE) && !s.Enabled(IDC_ERASE);
}

// Waits for the detection that start-up's events cause.
void AwaitDetection(const NorrithSession& session, std::size_t detections = 1) {
  // The number is the total since the session started, not the number still to come.
  ASSERT_TRUE(session.WaitForCalls("ListCameras", detections));
  ASSERT_TRUE(session.Settle());
}

struct Outcome {
  const char* name;
  std::string description;
  std::string status;
  bool ready;
  std::string limits;
  // 0 when the camera list alone decides the outcome, as with two cameras or a locked one; 1 when
  // the camera must be asked.
  int opens;  // OpenCamera calls the detection made
};

TEST(Detection, EachOutcomeShowsItsStatusButtonsLimitsAndCameraUse) {
  const std::string locked = CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "  locked\n");
  const Outcome outcomes[] = {
      {"two cameras", CameraBlock(1) + CameraBlock(2, "Brimlet BX-1024"), "2 cameras found.  Too many.", false, "", 0},
      {"held by another program", locked, "Brimlet BX-2048 found.\nAnother program has locked this camera.", false, "",
       0},
      {"open fails", "fail OpenCamera 1 every status=6\n" + CameraBlock(1),
       "Brimlet BX-2048 found.\nFailed to communicate with the camera.", false, "", 1},
      {"no defect correction", CameraBlock(1, "Brimlet BX-2048", 2048, 1536, 256, "", 0),
       "Brimlet BX-2048 found.\nThis camera does not have defect correction.", false, "", 1},
      {"support read fails", "fail ReadRegisters 1 register=0x19000 status=1\n" + CameraBlock(1),
       "Brimlet BX-2048 found.\nThis camera does not have defect correction.", false, "", 1},
      {"ready", CameraBlock(1), "Brimlet BX-2048 found.\n", true, K_LIMITS256, 1},
      {"ready, capacity read fails", "fail ReadRegisters 1 register=0x19100 status=1\n" + CameraBlock(1),
       "Brimlet BX-2048 found.\n", true,
       "Camera Brimlet BX-2048 is limited to \n0 pixel / 0 column / 0 cluster mask entries or combination thereof", 1},
  };
  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(outcome.name);
    NorrithSession session(outcome.description);
    ASSERT_TRUE(session.Started());
    // Two cameras raise two events, so two detections.
    AwaitDetection(session, outcome.description.find("camera 2") != std::string::npos ? 2 : 1);
    EXPECT_EQ(session.Text(IDC_STATUS), outcome.status);
    EXPECT_EQ(outcome.ready ? ButtonsEnabled(session) : ButtonsDisabled(session), true);
    // With capacity 256 the text gives 256, two thirds of it rounded down, 170, and half of it,
    // 128. A failed capacity read shows three zeros but leaves the camera ready.
    EXPECT_EQ(session.Text(IDC_LIMITS), outcome.limits);
    EXPECT_EQ(static_cast<int>(session.CallsOf("OpenCamera").size()), outcome.opens);
    for (const LoggedCall& open : session.CallsOf("OpenCamera")) EXPECT_EQ(open.Arg("mode"), "2");
    // Also holds for the outcomes where a read fails after the open: detection has to close what
    // it opened.
    EXPECT_EQ(session.OpenHandles(), 0);
  }
}

TEST(Detection, NoCameraAfterAReadyOneKeepsTheLastLimits) {
  NorrithSession session(CameraBlock(1));
  ASSERT_TRUE(session.Started());
  AwaitDetection(session);
  ASSERT_TRUE(ButtonsEnabled(session));
  session.SetEditText("5, 49, 1, 1\r\n");

  ASSERT_EQ(session.RunCamsim("detach 1"), 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Text(IDC_STATUS) == "0 cameras found."; }, 2s));
  EXPECT_TRUE(ButtonsDisabled(session));
  // The limits are not cleared when the camera leaves; they are blank only in a session that has
  // had no ready camera.
  EXPECT_EQ(session.Text(IDC_LIMITS), K_LIMITS256);
  EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), "5, 49, 1, 1\r\n");
}

TEST(Detection, HotPlugMakesTheCameraReadyAndALockDisablesIt) {
  NorrithSession session(NoCameras());
  ASSERT_TRUE(session.Started());
  // Typed before any camera exists, so the text has to survive the three detections that follow.
  session.SetEditText("typed by hand\r\n");

  ASSERT_EQ(session.RunCamsim("attach 7 label=Brimlet-Hot width=640 height=480 capacity=64 support=4"), 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return ButtonsEnabled(session); }, 1s)) << session.Text(IDC_STATUS);
  EXPECT_EQ(session.Text(IDC_STATUS), "Brimlet-Hot found.\n");

  ASSERT_EQ(session.RunCamsim("lock 7"), 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return ButtonsDisabled(session); }, 1s));
  EXPECT_EQ(session.Text(IDC_STATUS), "Brimlet-Hot found.\nAnother program has locked this camera.");

  ASSERT_EQ(session.RunCamsim("unlock 7"), 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return ButtonsEnabled(session); }, 1s));
  EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), "typed by hand\r\n");
  EXPECT_EQ(session.OpenHandles(), 0);
}

TEST(Detection, EveryLinkEventGivesOneDetection) {
  NorrithSession session(CameraBlock(1) + CameraBlock(2, "Brimlet BX-1024"));
  ASSERT_TRUE(session.Started());
  AwaitDetection(session, 2);
  ASSERT_EQ(session.RunCamsim("detach 2"), 0);
  // Waits for the first detach to be handled. If the second came sooner, the detection for the
  // first could already list 0 cameras, and the count of 1 expected below would be missing.
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return ButtonsEnabled(session); }, 2s));
  ASSERT_EQ(session.RunCamsim("detach 1"), 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Text(IDC_STATUS) == "0 cameras found."; }, 2s));
  ASSERT_TRUE(session.Settle());

  // One detection per event, run in the order the events came.
  EXPECT_EQ(session.CallsOf("Event").size(), 4u);
  EXPECT_EQ(session.CallsOf("ListCameras").size(), session.CallsOf("Event").size());
  std::vector<std::string> counts;
  for (const LoggedCall& list : session.CallsOf("ListCameras")) counts.push_back(list.Arg("count"));
  // Both start-up detections list 2, because both cameras are already there when the first one
  // runs.
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "2", "1", "0"}));
}

TEST(Detection, FailedWidthReadRefusesEveryColumnLater) {
  NorrithSession session("fail ReadRegisters 1 register=0x11024 status=1\n" + CameraBlock(1));
  ASSERT_TRUE(session.Started());
  AwaitDetection(session);
  // The failed width read does not keep the camera from being ready; it shows only when a line is
  // checked.
  ASSERT_TRUE(ButtonsEnabled(session));
  session.SetEditText("0, 0, 1, 1\r\n");
  auto click = session.Click(IDC_OVERWRITE);
  ASSERT_TRUE(click);
  MessageBoxInfo box;
  ASSERT_TRUE(session.WaitForMessageBox(box));
  EXPECT_EQ(box.caption, "Incorrect X coordinate.");
  // The width stays 0, and the range [0, 0) holds no column, so even column 0 is refused.
  EXPECT_EQ(box.text, "Error in line 1. \nColumns should be in the range [0, 0).");
  NorrithSession::Answer(box, IDOK);
  EXPECT_TRUE(click->WaitDone());
}

TEST(Detection, LabelWithoutNulShowsItsSixtyFourBytesOnly) {
  // Fills the label's 64 bytes completely and leaves no room for a closing NUL. Code that read on
  // to the next NUL would show extra characters after the last L.
  const std::string label64(64, 'L');
  NorrithSession session(CameraBlock(1, label64));
  ASSERT_TRUE(session.Started());
  AwaitDetection(session);
  EXPECT_EQ(session.Text(IDC_STATUS), label64 + " found.\n");
}

}  // namespace
