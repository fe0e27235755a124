// The find dialog under Wine, driven from outside as a person would use it:
// the system menu opens it, frames go into its lists, Find runs, and "Use
// this table" fills the main dialog's box with exactly what norrithctl find
// prints for the same frames and limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "app/resource.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/ui/SimCameras.h"

namespace {

using testing::HasSubstr;

constexpr int kFrames = 3;  // of each kind
constexpr char kFindCaption[] = "Find defects in frames";

std::string SensorCamera(const std::string& extra = "") {
  return CameraBlock(1, "Brimlet BX-320", 320, 240, 64,
                     "  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n  sensor dead 3\n"
                     "  sensor cluster 3\n  sensor column 1\n  sensor row 1\n" +
                         extra);
}

std::vector<std::string> Frames(const CtlFolder& folder, const char* kind) {
  std::vector<std::string> paths;
  for (int i = 1; i <= kFrames; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "frames\\%s-%03d.pgm", kind, i);
    paths.push_back(folder.File(name));
  }
  return paths;
}

std::string Arguments(const std::vector<std::string>& darks, const std::vector<std::string>& flats) {
  std::string arguments = "find --dark";
  for (const std::string& path : darks) arguments += " \"" + path + "\"";
  if (!flats.empty()) arguments += " --flat";
  for (const std::string& path : flats) arguments += " \"" + path + "\"";
  return arguments;
}

struct OwnedDialog {
  DWORD processId;
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindOwnedDialog(HWND hwnd, LPARAM lParam) {
  auto* find = reinterpret_cast<OwnedDialog*>(lParam);
  char title[64] = {};
  ::GetWindowTextA(hwnd, title, sizeof title);
  if (::GetWindow(hwnd, GW_OWNER) == find->owner && std::string(title) == kFindCaption && ::IsWindowVisible(hwnd)) {
    find->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The find dialog of one Norrith session, opened through the system menu.
class FindDialog {
 public:
  explicit FindDialog(const NorrithSession& session) {
    ::PostMessageA(session.Dialog(), WM_SYSCOMMAND, IDM_FIND_DEFECTS, 0);
    OwnedDialog find{0, session.Dialog(), nullptr};
    NorrithSession::WaitUntil([&] {
      ::EnumWindows(&FindOwnedDialog, reinterpret_cast<LPARAM>(&find));
      return find.found != nullptr;
    });
    hwnd_ = find.found;
  }

  HWND Hwnd() const { return hwnd_; }
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  std::string Text(int id) const { return NorrithSession::TextOf(Item(id)); }
  bool Gone() const { return !::IsWindow(hwnd_); }

  void Add(int listId, const std::vector<std::string>& paths) const {
    for (const std::string& path : paths) {
      ::SendMessageA(Item(listId), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
  }
  void RemoveAll(int listId, int removeId) const {
    ::SendMessageA(Item(listId), LB_SETSEL, TRUE, -1);
    Click(removeId);
  }
  // Posts the click: the dialog never waits for the run, nor does the test.
  bool Click(int id) const {
    if (!Enabled(id)) return false;
    return ::PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))) != FALSE;
  }
  bool WaitForResult(std::chrono::milliseconds timeout = 60s) const {
    return NorrithSession::WaitUntil([&] { return Enabled(IDC_FIND_USE_TABLE) && Enabled(IDC_FIND_RUN); }, timeout);
  }

 private:
  HWND hwnd_ = nullptr;
};

class FindDialogTest : public ::testing::Test {
 protected:
  // Frames of camera 1 of `description`, taken in a norrithctl folder.
  void TakeFrames(const std::string& description) {
    folder_ = std::make_unique<CtlFolder>(description);
    const CtlResult taken = folder_->RunCamsim("frames 1 --dark " + std::to_string(kFrames) + " --flat " +
                                               std::to_string(kFrames) + " --out frames");
    ASSERT_EQ(taken.status, 0) << taken.err;
    darks_ = Frames(*folder_, "dark");
    flats_ = Frames(*folder_, "flat");
  }

  void StartNorrith(const std::string& description, bool withCamera) {
    session_ = std::make_unique<NorrithSession>(description);
    ASSERT_TRUE(session_->Started());
    if (withCamera) {
      ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session_->Enabled(IDC_READ); }))
          << session_->Text(IDC_STATUS);
    }
    ASSERT_TRUE(session_->Settle());
  }

  std::unique_ptr<CtlFolder> folder_;
  std::unique_ptr<NorrithSession> session_;
  std::vector<std::string> darks_, flats_;
};

struct LimitsCase {
  const char* name;
  bool withCamera;
  const char* cameraTable;  // the camera's own entries, kept
  const char* ctlArguments;
  const char* limitsText;
  int colourChoice;  // the colour filter box's item: 0 Auto, 1 None, 2 RGGB, ...
};

class FindDialogLimits : public FindDialogTest, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(FindDialogLimits, UsesTheTableNorrithctlFindPrintsForTheSameFramesAndLimits) {
  const LimitsCase& c = GetParam();
  const std::string description = c.withCamera ? SensorCamera(c.cameraTable) : NoCameras();
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera(c.cameraTable)));
  const CtlResult expected = folder_->Run(Arguments(darks_, flats_) + c.ctlArguments);
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_FALSE(expected.out.empty());

  ASSERT_NO_FATAL_FAILURE(StartNorrith(description, c.withCamera));
  session_->SetEditText("1, 2, 1, 1\r\n");
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr) << "the system menu's entry opened no find dialog";
  EXPECT_THAT(find.Text(IDC_FIND_LIMITS), HasSubstr(c.limitsText));
  EXPECT_FALSE(find.Enabled(IDC_FIND_USE_TABLE));
  ::SendMessageA(find.Item(IDC_FIND_CFA), CB_SETCURSEL, static_cast<WPARAM>(c.colourChoice), 0);
  find.Add(IDC_FIND_DARK_LIST, darks_);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  // The summary is find's, line for line.
  std::string summary = find.Text(IDC_FIND_SUMMARY);
  for (std::size_t at; (at = summary.find("\r\n")) != std::string::npos;) summary.erase(at, 1);
  EXPECT_EQ(summary, expected.err);
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n") << "the box changed before the user chose";
  EXPECT_TRUE(find.Enabled(IDC_FIND_SAVE_MAP));
  EXPECT_TRUE(find.Enabled(IDC_FIND_OPEN_REPORT));

  ASSERT_TRUE(find.Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), expected.out);
  // Nothing was written to the camera: that stays Overwrite's.
  EXPECT_TRUE(session_->CallsOf("WriteMemory").empty());
  // The system menu's Close still ends the program.
  EXPECT_TRUE(session_->CloseWithCloseBox());
  EXPECT_TRUE(session_->WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindDialogLimits,
    ::testing::Values(LimitsCase{"NoCamera", false, "", "", "No usable camera: the frames' size is the sensor", 0},
                      LimitsCase{"CameraWithItsTable", true, "  defect 300, 7, 1, 1\n", " --camera 1",
                                 "Camera Brimlet BX-320 gives the limits: 320 x 240 pixels, "
                                 "room for 64 pixel / 42 column / 32 cluster entries",
                                 0},
                      LimitsCase{"ColourFilterChosen", false, "", " --cfa RGGB",
                                 "No usable camera: the frames' size is the sensor", 2}),
    [](const ::testing::TestParamInfo<LimitsCase>& info) { return std::string(info.param.name); });

TEST_F(FindDialogTest, CancelLeavesTheBoxAndASecondRunGivesTheWholeResult) {
  // Frames large enough that a run of many of them is still reading when Cancel comes.
  ASSERT_NO_FATAL_FAILURE(TakeFrames(CameraBlock(1, "Brimlet BX-1024", 1024, 768, 256, "  sensor seed 5\n")));
  const CtlResult expected = folder_->Run(Arguments(darks_, flats_));
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  session_->SetEditText("1, 2, 1, 1\r\n");
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);

  // A long run: the same dark frames many times over.
  std::vector<std::string> many;
  for (int i = 0; i < 150; ++i) many.push_back(darks_[static_cast<std::size_t>(i) % darks_.size()]);
  find.Add(IDC_FIND_DARK_LIST, many);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_STOP); }));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Text(IDC_FIND_PHASE).find("Reading dark frames: 0 ") == std::string::npos &&
                                                     !find.Text(IDC_FIND_PHASE).empty(); }));
  const auto cancelled = std::chrono::steady_clock::now();
  ASSERT_TRUE(find.Click(IDC_FIND_STOP));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_RUN); }, 30s));
  const auto stoppedAfter =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled);
  std::printf("cancel to stop: %lld ms\n", static_cast<long long>(stoppedAfter.count()));
  EXPECT_EQ(find.Text(IDC_FIND_PHASE), "Cancelled.");
  EXPECT_FALSE(find.Enabled(IDC_FIND_USE_TABLE));
  EXPECT_EQ(find.Text(IDC_FIND_SUMMARY), "");
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");

  find.RemoveAll(IDC_FIND_DARK_LIST, IDC_FIND_DARK_REMOVE);
  EXPECT_TRUE(NorrithSession::WaitUntil([&] { return ::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_GETCOUNT, 0, 0) == 0; }));
  find.Add(IDC_FIND_DARK_LIST, darks_);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  ASSERT_TRUE(find.Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), expected.out);
}

TEST_F(FindDialogTest, AFrameOfAnotherSizeIsToldInABoxAndTheBoxStaysAsItWas) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera() + CameraBlock(2, "Brimlet BX-160", 160, 120, 64)));
  const CtlResult small = folder_->RunCamsim("frames 2 --dark 1 --flat 0 --out small");
  ASSERT_EQ(small.status, 0) << small.err;
  const std::vector<std::string> mixed = {darks_[0], folder_->File("small\\dark-001.pgm")};
  const CtlResult expected = folder_->Run(Arguments(mixed, flats_));
  ASSERT_EQ(expected.status, 2);
  ASSERT_THAT(expected.err, HasSubstr("small\\dark-001.pgm"));

  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  session_->SetEditText("1, 2, 1, 1\r\n");
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  find.Add(IDC_FIND_DARK_LIST, mixed);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  MessageBoxInfo box;
  ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find.Hwnd(), box, 60s));
  EXPECT_EQ(box.text + "\n", expected.err);
  NorrithSession::Answer(box, IDOK);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_RUN); }));
  EXPECT_FALSE(find.Enabled(IDC_FIND_USE_TABLE));
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
}

}  // namespace
