// A refused line on the real edit box: selected as typed, numbered from 1
// over all lines, the box's text left alone.
#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/ui/NorrithSession.h"
#include "tests/ui/SimCameras.h"

namespace {

// Feeds the dialog's edit box with lines that Overwrite must refuse, and one it must accept, and
// checks how the box and the camera are left. For a refused line the test expects a message naming
// the line, the line selected, the focus back in the box and no camera open. The second test pins
// the limit of 100 characters from the other side, by the bytes written.
struct RefusedLine {
  const char* name;
  std::string text;
  std::string message;
  std::string caption;
  std::pair<int, int> selection;
};

TEST(DefectListOnTheEditBox, RefusedLineIsSelectedAsTypedAndReported) {
  const std::string format = "Enter one defect per line, as \n\"x, y, width, height\".";
  // Selections are character positions from 0 with the end excluded, and a line end counts as two.
  // In the second case the first line takes 11 + 2 = 13, and the next is 17 long with its tab and
  // blanks, giving 13 to 30. In the last, 12 + 100 = 112, although the line has 120 characters.
  const RefusedLine cases[] = {
      {"blank lines count",
       "\r\n  5, 49, 1, 1 x \r\n",
       "Error in line 2. \n" + format,
       "Incorrect input format",
       {2, 18}},
      {"blanks kept in the selection",
       "5, 49, 1, 1\r\n\t 4096, 0, 1, 1  \r\n",
       "Error in line 2. \nColumns should be in the range [0, 2048).",
       "Incorrect X coordinate.",
       {13, 30}},
      {"height above the sensor",
       "1, 1, 1, 1537\r\n",
       "Error in line 1. \nVertical length should be in the range [1, 1536].",
       "Incorrect vertical length.",
       {0, 13}},
      {"only the first 100 characters",
       "0, 0, 1, 1\r\n" + std::string(120, 'z') + "\r\n",
       "Error in line 2. \n" + format,
       "Incorrect input format",
       {12, 112}},
  };
  // One session serves all cases, since a refused line leaves the camera untouched.
  NorrithSession session(CameraBlock(1));
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForCalls("ListCameras", 1));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Enabled(IDC_OVERWRITE); }));
  // Taken once detection has enabled the buttons, so any further open would come from a click.
  const auto opensBefore = session.CallsOf("OpenCamera").size();

  for (const RefusedLine& c : cases) {
    SCOPED_TRACE(c.name);
    session.SetEditText(c.text);
    ::SetFocus(nullptr);
    auto click = session.Click(IDC_OVERWRITE);
    ASSERT_TRUE(click);
    MessageBoxInfo box;
    ASSERT_TRUE(session.WaitForMessageBox(box));
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(box.hasIcon);
    NorrithSession::Answer(box, IDOK);
    ASSERT_TRUE(click->WaitDone());
    EXPECT_EQ(session.Selection(), c.selection);
    EXPECT_EQ(session.Focus(), session.Item(IDC_DEFECT_EDIT));
    EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), c.text);
  }
  // A refused line never reaches the camera.
  EXPECT_EQ(session.CallsOf("OpenCamera").size(), opensBefore);
}

TEST(DefectListOnTheEditBox, TextPastTheHundredthCharacterIsIgnored) {
  NorrithSession session(CameraBlock(1));
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Enabled(IDC_OVERWRITE); }));
  // A valid entry padded to 100 characters, then a comment the parse never sees.
  const std::string line = "1, 2, 3, 4" + std::string(90, ' ') + "# checked by hand";
  session.SetEditText(line + "\r\n");
  ASSERT_TRUE(session.ClickQuietly(IDC_OVERWRITE));
  const auto writes = session.CallsOf("WriteMemory");
  ASSERT_EQ(writes.size(), 1u);
  // One record, 1, 2, 3, 4, then the closing entry.
  EXPECT_EQ(writes[0].Arg("data"), "0001000200030004ffffffff00000000");
}

}  // namespace
