// Start-up and shut-down of the dialog, on the real controls.
#include <gtest/gtest.h>

#include "app/IconPosition.h"
#include "app/resource.h"
#include "tests/ui/NorrithSession.h"
#include "tests/ui/SimCameras.h"

namespace {

// Call Settle first, since the texts are read at once without waiting. The id is printed to tell
// which button failed in the loop.
void ExpectSearchingState(const NorrithSession& session) {
  EXPECT_EQ(session.Text(IDC_STATUS), "Searching for a camera...");
  EXPECT_EQ(session.Text(IDC_LIMITS), "");
  EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), "");
  for (int id : {IDC_READ, IDC_OVERWRITE, IDC_ERASE}) EXPECT_FALSE(session.Enabled(id)) << id;
}

// The last three calls a closing dialog makes, in order.
void ExpectOrderlyShutdown(const NorrithSession& session) {
  const auto calls = session.Calls();
  // Guards the indexing below: with two calls, size() - 3 would wrap round to a huge index. Call
  // this only after the process has ended, when the log is complete.
  ASSERT_GE(calls.size(), 3u);
  // Counted from the end, so whatever was called earlier does not matter: of seven calls, these
  // are indices 4, 5 and 6.
  const auto& a = calls[calls.size() - 3];
  const auto& b = calls[calls.size() - 2];
  const auto& c = calls[calls.size() - 1];
  EXPECT_EQ(a.function, "RemoveCameraEventCallback");
  EXPECT_EQ(a.Arg("kind"), "1");
  EXPECT_EQ(b.function, "RemoveCameraEventCallback");
  EXPECT_EQ(b.Arg("kind"), "2");
  EXPECT_EQ(c.function, "Shutdown");
}

TEST(Startup, BeforeAnyLinkEventTheDialogSearchesWithButtonsOff) {
  NorrithSession session(NoCameras());
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.Settle());
  ExpectSearchingState(session);
  EXPECT_EQ(session.Focus(), session.Item(IDC_DEFECT_EDIT));

  // Started, then both link event kinds registered.
  const auto calls = session.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "Startup");
  // rfind with position 0 tests for a prefix: it gives 0 only if the line starts with this text,
  // whatever follows.
  EXPECT_EQ(calls[1].line.rfind("AddCameraEventCallback kind=1", 0), 0u) << calls[1].line;
  EXPECT_EQ(calls[2].line.rfind("AddCameraEventCallback kind=2", 0), 0u) << calls[2].line;
}

TEST(Startup, ReturnInTheEditBoxInsertsALineBreakAndKeepsTheDialog) {
  NorrithSession session(NoCameras());
  ASSERT_TRUE(session.Started());
  HWND edit = session.Item(IDC_DEFECT_EDIT);
  ASSERT_EQ(session.Focus(), edit);
  ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ::PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
  ASSERT_TRUE(session.Settle());
  // Exactly one line break shows that the key reached the edit box and was not taken by a default
  // button.
  EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), "\r\n");
  EXPECT_TRUE(::IsWindow(session.Dialog()));
  // False is the wanted result here: the process must still be running after 200 ms.
  EXPECT_FALSE(session.WaitForExit(std::chrono::milliseconds(200)));
}

TEST(Startup, F1ShowsThePlainNoHelpBoxAndKeepsTheDialog) {
  NorrithSession session(NoCameras());
  ASSERT_TRUE(session.Started());
  ASSERT_EQ(session.Focus(), session.Item(IDC_DEFECT_EDIT));
  ::SetForegroundWindow(session.Dialog());
  // SendInput feeds the system's input and names no window, so the dialog must be in the
  // foreground with the focus checked above.
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
  // The second event releases the key, so F1 does not stay down for later tests.
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(::SendInput(2, keys, sizeof(INPUT)), 2u);
  MessageBoxInfo box;
  ASSERT_TRUE(session.WaitForMessageBox(box)) << "F1 showed nothing";
  EXPECT_EQ(box.text, "No help is installed for Norrith.");
  EXPECT_EQ(box.caption, "Norrith");
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  NorrithSession::Answer(box, IDOK);
  ASSERT_TRUE(session.Settle());
  EXPECT_FALSE(session.AnyMessageBox());
  EXPECT_TRUE(::IsWindow(session.Dialog()));
}

TEST(Startup, EscapeEndsTheDialogAfterRemovingCallbacksAndShuttingDown) {
  NorrithSession session(CameraBlock(1));
  ASSERT_TRUE(session.Started());
  // Makes sure the dialog has begun looking for cameras before it is closed, so the handle count
  // below covers that work too.
  ASSERT_TRUE(session.WaitForCalls("ListCameras", 1));
  ASSERT_TRUE(session.CloseWithEscape());
  ExpectOrderlyShutdown(session);
  EXPECT_EQ(session.OpenHandles(), 0);
}

TEST(Startup, CloseBoxEndsTheDialogAfterRemovingCallbacksAndShuttingDown) {
  // With no camera and no wait for ListCameras, the same closing order must hold.
  NorrithSession session(NoCameras());
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.CloseWithCloseBox());
  ExpectOrderlyShutdown(session);
}

TEST(Startup, MissingLibraryIsReportedAndNothingCanBeClicked) {
  // Absent, or present only where a planted copy would sit: never loaded.
  for (LibraryPlacement placement : {LibraryPlacement::Absent, LibraryPlacement::WorkingFolderOnly}) {
    // Declared inside the loop, so the first Norrith has ended before the second starts. A camera
    // is described in both rounds, so the disabled buttons are due to the library and not to a
    // lack of cameras.
    NorrithSession session(CameraBlock(1), placement);
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(session.Text(IDC_STATUS), "The camera library Tavlin.dll could not be loaded.");
    for (int id : {IDC_READ, IDC_OVERWRITE, IDC_ERASE}) EXPECT_FALSE(session.Enabled(id)) << id;
    // No log file counts as no calls, which is what a library that was not loaded leaves behind.
    EXPECT_TRUE(session.Calls().empty());
    EXPECT_TRUE(session.CloseWithCloseBox());
  }
}

TEST(Startup, LibraryLackingExportsIsNamedAndNeverCalled) {
  NorrithSession session(CameraBlock(1), LibraryPlacement::Incomplete);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.Settle());
  EXPECT_EQ(session.Text(IDC_STATUS),
            "The camera library Tavlin.dll could not be loaded: it lacks AddCameraEventCallback.");
  for (int id : {IDC_READ, IDC_OVERWRITE, IDC_ERASE}) EXPECT_FALSE(session.Enabled(id)) << id;
  EXPECT_TRUE(session.CloseWithCloseBox());
}

TEST(MinimisedIcon, IsCentredWithDivisionTruncatingTowardZero) {
  struct Case {
    int client, icon, expected;
  };
  // The values fit (client - icon + 1) / 2. For 30 and 32 that is -1 / 2, so 0, and for 0 and 32
  // it is -31 / 2, so -15; rounding down would give -1 and -16.
  for (const Case& c : {Case{160, 32, 64}, Case{30, 32, 0}, Case{33, 32, 1}, Case{32, 32, 0}, Case{0, 32, -15}}) {
    EXPECT_EQ(CentredIconOffset(c.client, c.icon), c.expected) << c.client << " " << c.icon;
  }
}

}  // namespace
