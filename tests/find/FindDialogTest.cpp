// The find dialog under Wine, driven from outside as a person would use it:
// the system menu opens it, frames go into its lists, Find runs, and "Use
// this table" fills the main dialog's box with exactly what norrithctl find
// prints for the same frames and limits.
#include <windows.h>
#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "app/FrameRows.h"
#include "app/resource.h"
#include "finder/frames/FrameFile.h"
#include "finder/frames/tests/FrameFileTestSupport.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/find/FindDialogDriver.h"
#include "tests/find/GreyImageFiles.h"
#include "tests/ui/SimCameras.h"

namespace {

using testing::HasSubstr;

constexpr int K_FRAMES = 3;  // of each kind

std::string SensorCamera(const std::string& extra = "") {
  return CameraBlock(1, "Brimlet BX-320", 320, 240, 64,
                     "  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n  sensor dead 3\n"
                     "  sensor cluster 3\n  sensor column 1\n  sensor row 1\n" +
                         extra);
}

std::vector<std::string> Frames(const CtlFolder& folder, const char* kind) {
  std::vector<std::string> paths;
  for (int i = 1; i <= K_FRAMES; ++i) {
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

// Find on the lists shown is refused in a box of the find dialog's own, in
// norrithctl's words (`err`), and leaves no result to use.
void ExpectFindRefusedWith(FindDialog& find, const std::string& err) {
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  MessageBoxInfo box;
  ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find.Hwnd(), box, 60s));
  EXPECT_EQ(box.text + "\n", err);
  NorrithSession::Answer(box, IDOK);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_RUN); }));
  EXPECT_FALSE(find.Enabled(IDC_FIND_USE_TABLE));
}

class FindDialogTest : public ::testing::Test {
 protected:
  // Frames of camera 1 of `description`, taken in a norrithctl folder.
  void TakeFrames(const std::string& description) {
    folder_ = std::make_unique<CtlFolder>(description);
    const CtlResult taken = folder_->RunCamsim("frames 1 --dark " + std::to_string(K_FRAMES) + " --flat " +
                                               std::to_string(K_FRAMES) + " --out frames");
    ASSERT_EQ(taken.status, 0) << taken.err;
    darks_ = Frames(*folder_, "dark");
    flats_ = Frames(*folder_, "flat");
  }

  void StartNorrith(const std::string& description, bool withCamera) {
    session_ = std::make_unique<NorrithSession>(description);
    ASSERT_TRUE(session_->Started());
    if (withCamera) {
      ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session_->Enabled(IDC_READ); })) << session_->Text(IDC_STATUS);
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
  EXPECT_EQ(find.Text(IDC_FIND_LONGEST), "") << "no exposure series, no figure";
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

  // A long run: many dark frames, each its own (a frame listed twice is
  // refused). Under the emulated Wine a frame takes long enough to read that
  // fewer do, and taking 48 would take minutes.
  const int MANY = UnderEmulatedWine32() ? 12 : 48;
  const CtlResult taken = folder_->RunCamsim("frames 1 --dark " + std::to_string(MANY) + " --flat 0 --out many");
  ASSERT_EQ(taken.status, 0) << taken.err;
  std::vector<std::string> many;
  for (int i = 1; i <= MANY; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "many\\dark-%03d.pgm", i);
    many.push_back(folder_->File(name));
  }
  find.Add(IDC_FIND_DARK_LIST, many);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_STOP); }));
  ASSERT_TRUE(NorrithSession::WaitUntil(
      [&] {
        return find.Text(IDC_FIND_PHASE).find("Reading dark frames: 0 ") == std::string::npos &&
               !find.Text(IDC_FIND_PHASE).empty();
      },
      30s));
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
  EXPECT_TRUE(
      NorrithSession::WaitUntil([&] { return ::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_GETCOUNT, 0, 0) == 0; }));
  find.Add(IDC_FIND_DARK_LIST, darks_);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  ASSERT_TRUE(find.Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), expected.out);
}

TEST_F(FindDialogTest, TheProgressBarCountsFramesAsThePagesOfAStackCount) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera()));
  // The dark frames as the pages of one TIFF stack; the flats stay a file each.
  std::vector<std::vector<std::uint16_t>> pages;
  std::uint32_t width = 0, height = 0;
  for (const std::string& path : darks_) {
    std::string error;
    ReadFrame frame = ReadWhole(OpenFrameFile(path, nullptr, error), error);
    ASSERT_EQ(frame.error, "");
    width = frame.format.width;
    height = frame.format.height;
    pages.push_back(std::move(frame.samples));
  }
  const std::string stack = folder_->File("frames\\darks.tif");
  ASSERT_TRUE(WriteGrey16TiffStack(stack, width, height, pages));
  const std::size_t files = 1 + flats_.size();
  const std::size_t frames = pages.size() + flats_.size();
  ASSERT_LT(files, frames);

  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  find.Add(IDC_FIND_DARK_LIST, {stack});
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  // Every frame read, and the bar full only then: its end is the frames, not the files.
  const HWND bar = find.Item(IDC_FIND_PROGRESS);
  EXPECT_EQ(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0), static_cast<LRESULT>(frames));
  EXPECT_EQ(::SendMessageA(bar, PBM_GETPOS, 0, 0), static_cast<LRESULT>(frames));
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
  ASSERT_NO_FATAL_FAILURE(ExpectFindRefusedWith(find, expected.err));
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), "1, 2, 1, 1\r\n");
}

// Frames listed wrongly are refused alike by norrithctl find and the dialog,
// in a box of the find dialog's own that names the files.
TEST_F(FindDialogTest, ARepeatedFrameAndAFrameOfAnotherKindAreRefusedAsNorrithctlRefusesThem) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera()));
  struct Case {
    const char* name;
    std::vector<std::string> darks, flats;
    std::vector<std::string> told;  // what the message names
  };
  const std::vector<Case> cases = {
      {"a dark frame added twice",
       {darks_[0], darks_[1], darks_[2], darks_[1]},
       flats_,
       {darks_[1] + ": the same frame as " + darks_[1] + "; real frames differ by their noise"}},
      {"a dark frame among the flats",
       {darks_[0], darks_[1]},
       {flats_[0], flats_[1], flats_[2], darks_[2]},
       {darks_[2] + ": level ", ", far from the flat frames' level "}},
  };
  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CtlResult expected = folder_->Run(Arguments(c.darks, c.flats));
    EXPECT_EQ(expected.status, 2);
    for (const std::string& part : c.told) EXPECT_THAT(expected.err, HasSubstr(part));

    find.RemoveAll(IDC_FIND_DARK_LIST, IDC_FIND_DARK_REMOVE);
    find.RemoveAll(IDC_FIND_FLAT_LIST, IDC_FIND_FLAT_REMOVE);
    ASSERT_TRUE(session_->Settle());
    find.Add(IDC_FIND_DARK_LIST, c.darks);
    find.Add(IDC_FIND_FLAT_LIST, c.flats);
    ASSERT_NO_FATAL_FAILURE(ExpectFindRefusedWith(find, expected.err));
  }
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

TEST_F(FindDialogTest, ListsShowEachFilesNameBeforeItsFolderAndCountTheirFrames) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera()));
  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  EXPECT_EQ(find.Text(IDC_FIND_DARK_COUNT), "0 dark frames");
  EXPECT_EQ(find.Text(IDC_FIND_FLAT_COUNT), "0 flat frames");
  // A series of frames is seen at a glance, not four rows at a time.
  EXPECT_GE(find.VisibleRows(IDC_FIND_DARK_LIST), 8);
  EXPECT_GE(find.VisibleRows(IDC_FIND_FLAT_LIST), 8);
  find.Add(IDC_FIND_DARK_LIST, darks_);
  find.Add(IDC_FIND_FLAT_LIST, {flats_[0]});
  // The name first, then the folder: a long folder no longer hides the name.
  const std::string folder = darks_[0].substr(0, darks_[0].rfind('\\'));
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 0), "dark-001.pgm\t" + folder);
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 2), "dark-003.pgm\t" + folder);
  // Removing the second dark frame: the counts follow the lists.
  ::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_SETSEL, TRUE, 1);
  ASSERT_TRUE(find.Click(IDC_FIND_DARK_REMOVE));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(find.Text(IDC_FIND_DARK_COUNT), "2 dark frames");
  EXPECT_EQ(find.Text(IDC_FIND_FLAT_COUNT), "1 flat frame");
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 1), "dark-003.pgm\t" + folder);
  // The rows still name the files: a run reads them.
  find.Add(IDC_FIND_FLAT_LIST, {flats_[1], flats_[2]});
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  EXPECT_THAT(find.Text(IDC_FIND_SUMMARY), HasSubstr("frames: 2 dark, 3 flat"));
  EXPECT_EQ(find.Text(IDC_FIND_FLAT_COUNT), "3 flat frames");
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

TEST_F(FindDialogTest, AResultOfOtherInputsIsOutOfDateAndTheInputsStayForTheNextOpening) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera()));
  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  auto find = std::make_unique<FindDialog>(*session_);
  ASSERT_NE(find->Hwnd(), nullptr);
  find->Add(IDC_FIND_DARK_LIST, darks_);
  find->Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find->Click(IDC_FIND_RUN));
  ASSERT_TRUE(find->WaitForResult()) << find->Text(IDC_FIND_PHASE);
  EXPECT_EQ(find->Text(IDC_FIND_PHASE), "Done.");

  // The summary wraps in its box: more lines shown than it has, none scrolled sideways.
  const std::string summary = find->Text(IDC_FIND_SUMMARY);
  const auto lines = static_cast<LRESULT>(std::count(summary.begin(), summary.end(), '\n'));
  EXPECT_GT(::SendMessageA(find->Item(IDC_FIND_SUMMARY), EM_GETLINECOUNT, 0, 0), lines + 1);

  // Each input changed, then changed back: out of date, then current again.
  const std::string outOfDate = "Out of date: the frames or settings changed. Find again.";
  struct Change {
    const char* name;
    std::function<void()> change, back;
  };
  const HWND sigma = find->Item(IDC_FIND_SIGMA);
  const HWND cfa = find->Item(IDC_FIND_CFA);
  auto chooseColour = [&](int index) {
    ::SendMessageA(cfa, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // As the box tells its dialog when the user picks an item.
    ::SendMessageA(find->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_FIND_CFA, CBN_SELCHANGE), reinterpret_cast<LPARAM>(cfa));
  };
  const Change changes[] = {
      {"threshold", [&] { ::SendMessageA(sigma, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("5")); },
       [&] { ::SendMessageA(sigma, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("6")); }},
      {"colour filter", [&] { chooseColour(2); }, [&] { chooseColour(0); }},
      {"a flat frame removed",
       [&] {
         ::SendMessageA(find->Item(IDC_FIND_FLAT_LIST), LB_SETSEL, TRUE, 2);
         find->Click(IDC_FIND_FLAT_REMOVE);
       },
       [&] { find->Add(IDC_FIND_FLAT_LIST, {flats_[2]}); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.change();
    ASSERT_TRUE(session_->Settle());
    EXPECT_EQ(find->Text(IDC_FIND_PHASE), outOfDate);
    EXPECT_FALSE(find->Enabled(IDC_FIND_USE_TABLE));
    // The map and the report are of the inputs no longer shown.
    EXPECT_FALSE(find->Enabled(IDC_FIND_SAVE_MAP));
    EXPECT_FALSE(find->Enabled(IDC_FIND_OPEN_REPORT));
    c.back();
    ASSERT_TRUE(session_->Settle());
    if (std::string(c.name) == "a flat frame removed") {
      // Rows added from outside tell the dialog nothing: it stays out of date until Find.
      EXPECT_FALSE(find->Enabled(IDC_FIND_USE_TABLE));
      continue;
    }
    EXPECT_EQ(find->Text(IDC_FIND_PHASE), "Done.");
    EXPECT_TRUE(find->Enabled(IDC_FIND_USE_TABLE));
    EXPECT_TRUE(find->Enabled(IDC_FIND_SAVE_MAP));
    EXPECT_TRUE(find->Enabled(IDC_FIND_OPEN_REPORT));
  }

  // Closed and opened again: the same lists and settings.
  ::SendMessageA(sigma, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("4.5"));
  chooseColour(3);
  ::PostMessageA(find->Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find->Gone(); }));
  find = std::make_unique<FindDialog>(*session_);
  ASSERT_NE(find->Hwnd(), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(find->Row(IDC_FIND_DARK_LIST, i), FrameRow(darks_[static_cast<std::size_t>(i)]));
    EXPECT_EQ(find->Row(IDC_FIND_FLAT_LIST, i), FrameRow(flats_[static_cast<std::size_t>(i)]));
  }
  EXPECT_EQ(::SendMessageA(find->Item(IDC_FIND_DARK_LIST), LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(find->Text(IDC_FIND_SIGMA), "4.5");
  EXPECT_EQ(::SendMessageA(find->Item(IDC_FIND_CFA), CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(find->Text(IDC_FIND_DARK_COUNT), "3 dark frames");
  EXPECT_FALSE(find->Enabled(IDC_FIND_USE_TABLE));
  ::PostMessageA(find->Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find->Gone(); }));
}

TEST_F(FindDialogTest, RefusalsSpeakOfWhatTheDialogCanDoAndTheReportCanBeSaved) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera()));
  {
    FILE* text = std::fopen(folder_->File("notes.txt").c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a frame\n", text);
    std::fclose(text);
  }
  const std::vector<std::string> darks = {darks_[0], folder_->File("notes.txt")};
  // The console names its option for raw dumps ...
  const CtlResult console = folder_->Run(Arguments(darks, flats_));
  EXPECT_EQ(console.status, 2);
  EXPECT_THAT(console.err, HasSubstr("--raw"));

  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  find.Add(IDC_FIND_DARK_LIST, darks);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  MessageBoxInfo box;
  ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find.Hwnd(), box, 60s));
  // ... the dialog, which has none, says what can be done.
  EXPECT_EQ(box.text, folder_->File("notes.txt") +
                          ": unsupported format: not PGM, TIFF, PNG or BMP. The find dialog reads frame files with a "
                          "header; save raw dumps as PGM or TIFF first");
  EXPECT_EQ(box.text.find("--"), std::string::npos);
  NorrithSession::Answer(box, IDOK);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_RUN); }));
  EXPECT_FALSE(find.Enabled(IDC_FIND_SAVE_REPORT));

  // A run's report can be saved beside its map.
  find.RemoveAll(IDC_FIND_DARK_LIST, IDC_FIND_DARK_REMOVE);
  ASSERT_TRUE(session_->Settle());
  find.Add(IDC_FIND_DARK_LIST, darks_);
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  EXPECT_TRUE(find.Enabled(IDC_FIND_SAVE_REPORT));
  EXPECT_EQ(find.Text(IDC_FIND_SAVE_REPORT), "Save re&port...");
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

// A colour sensor's frames under a colour filter they contradict: refused as
// norrithctl refuses them, in words of the dialog, which has no options.
TEST_F(FindDialogTest, AColourFilterTheFlatsContradictIsRefusedInTheDialogsWords) {
  ASSERT_NO_FATAL_FAILURE(TakeFrames(SensorCamera("  sensor cfa RGGB\n")));
  const CtlResult console = folder_->Run(Arguments(darks_, flats_) + " --cfa none");
  EXPECT_EQ(console.status, 2);
  EXPECT_THAT(console.err, HasSubstr("but --cfa states no colour filter"));

  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  find.Add(IDC_FIND_DARK_LIST, darks_);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  struct Choice {
    int item;  // 1 None, 3 GRBG
    const char* said;
  };
  for (const Choice& choice : {Choice{1, "(RGGB or BGGR), but the colour filter chosen states no colour filter"},
                               Choice{3, "the greens the colour filter chosen states (GRBG) differ"}}) {
    SCOPED_TRACE(choice.item);
    ::SendMessageA(find.Item(IDC_FIND_CFA), CB_SETCURSEL, static_cast<WPARAM>(choice.item), 0);
    ASSERT_TRUE(find.Click(IDC_FIND_RUN));
    MessageBoxInfo box;
    ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find.Hwnd(), box, 60s));
    EXPECT_THAT(box.text, HasSubstr(flats_[0] + ": the flats' 2 x 2 phases answer "));
    EXPECT_THAT(box.text, HasSubstr(choice.said));
    EXPECT_THAT(box.text, HasSubstr("; choose the sensor's pattern, or Auto to decide from the flats"));
    EXPECT_EQ(box.text.find("--"), std::string::npos) << box.text;
    NorrithSession::Answer(box, IDOK);
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_RUN); }));
    EXPECT_FALSE(find.Enabled(IDC_FIND_USE_TABLE));
  }
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

// Dark frames at two exposures and the flats of the longer, as camsim takes
// them; the longer in a folder whose name has blanks.
class FindDialogSeries : public FindDialogTest {
 protected:
  void TakeSeries(const std::string& description) {
    folder_ = std::make_unique<CtlFolder>(description);
    for (const char* take : {"frames 1 --dark 3 --exposure 100ms --out short",
                             "frames 1 --dark 3 --flat 3 --exposure 1s --out \"long frames\""}) {
      const CtlResult taken = folder_->RunCamsim(take);
      ASSERT_EQ(taken.status, 0) << taken.err;
    }
    shortDarks_ = In("short", "dark");
    longDarks_ = In("long frames", "dark");
    flats_ = In("long frames", "flat");
  }
  std::vector<std::string> In(const std::string& sub, const char* kind) const {
    std::vector<std::string> paths;
    for (const std::string& path : Frames(*folder_, kind))
      paths.push_back(folder_->File(sub + path.substr(path.rfind('\\'))));
    return paths;
  }
  static std::string Quoted(const std::vector<std::string>& paths) {
    std::string words;
    for (const std::string& path : paths) words += " \"" + path + "\"";
    return words;
  }
  // Gives the exposure to the dark rows (the selected ones, else those
  // without one), and waits until row `shows` has it.
  static void SetExposure(FindDialog& find, const std::string& text, int shows) {
    find.SetText(IDC_FIND_DARK_EXPOSURE, text);
    ASSERT_TRUE(find.Click(IDC_FIND_SET_EXPOSURE));
    ASSERT_TRUE(NorrithSession::WaitUntil([&] {
      return find.Row(IDC_FIND_DARK_LIST, shows).find("\t" + text + "\t") != std::string::npos;
    })) << find.Row(IDC_FIND_DARK_LIST, shows);
  }

  // The long darks at 1 s, then the short ones at 100 ms: each group added,
  // then given its exposure, which the rows without one take.
  void AddBothGroups(FindDialog& find) const {
    find.Add(IDC_FIND_DARK_LIST, longDarks_);
    ASSERT_NO_FATAL_FAILURE(SetExposure(find, "1s", 2));
    find.Add(IDC_FIND_DARK_LIST, shortDarks_);
    ASSERT_NO_FATAL_FAILURE(SetExposure(find, "100ms", 5));
  }

  std::vector<std::string> shortDarks_, longDarks_;
};

TEST_F(FindDialogSeries, DarkFramesAtTheirExposuresGiveNorrithctlsTableAndLongestExposureCovered) {
  const std::string camera = SensorCamera();
  ASSERT_NO_FATAL_FAILURE(TakeSeries(camera));
  const CtlResult expected =
      folder_->Run("find --dark-at 100ms" + Quoted(shortDarks_) + " --dark-at 1s" + Quoted(longDarks_) + " --flat" +
                   Quoted(flats_) + " --use-exposure 2s --camera 1");
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_THAT(expected.err, HasSubstr("\nlongest exposure covered: "));

  ASSERT_NO_FATAL_FAILURE(StartNorrith(camera, true));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  ASSERT_NO_FATAL_FAILURE(AddBothGroups(find));
  // The exposure stands between the name and the folder.
  const std::string shortFolder = shortDarks_[0].substr(0, shortDarks_[0].rfind('\\'));
  const std::string longFolder = longDarks_[0].substr(0, longDarks_[0].rfind('\\'));
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 0), "dark-001.pgm\t1s\t" + longFolder);
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 5), "dark-003.pgm\t100ms\t" + shortFolder);
  find.Add(IDC_FIND_FLAT_LIST, flats_);
  find.SetText(IDC_FIND_USE_EXPOSURE, "2s");
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  // The summary is find's, the longest exposure covered among it.
  std::string summary = find.Text(IDC_FIND_SUMMARY);
  for (std::size_t at; (at = summary.find("\r\n")) != std::string::npos;) summary.erase(at, 1);
  EXPECT_EQ(summary, expected.err);
  // Its figure stands above the summary, in the summary's words.
  const std::size_t at = expected.err.find("\nlongest exposure covered: ");
  ASSERT_NE(at, std::string::npos);
  // Without the reason that follows: the entries the table needs there, or how far beyond the exposures given.
  const std::string line = expected.err.substr(at + 1, expected.err.find('\n', at + 1) - at - 1);
  const std::string figure = line.substr(0, std::min(line.find(", where the table needs"), line.find(" (")));
  EXPECT_EQ(find.Text(IDC_FIND_LONGEST), figure);
  EXPECT_NE(figure.find_first_of("0123456789"), std::string::npos) << figure;

  // A changed exposure makes the result out of date.
  ::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_SETSEL, TRUE, 0);
  ASSERT_NO_FATAL_FAILURE(SetExposure(find, "1.5s", 0));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return !find.Enabled(IDC_FIND_USE_TABLE); }));
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 0), "dark-001.pgm\t1.5s\t" + longFolder);
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 1), "dark-002.pgm\t1s\t" + longFolder) << "only the selected row";
  ::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_SETSEL, FALSE, -1);
  ::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_SETSEL, TRUE, 0);
  ASSERT_NO_FATAL_FAILURE(SetExposure(find, "1s", 0));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Enabled(IDC_FIND_USE_TABLE); }))
      << "the exposures found from are back";

  ASSERT_TRUE(find.Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
  ASSERT_TRUE(session_->Settle());
  EXPECT_EQ(session_->Text(IDC_DEFECT_EDIT), expected.out);
}

// The request's rules are one: a request norrithctl refuses as wrong usage
// the dialog refuses in the same words.
TEST_F(FindDialogSeries, ARequestNorrithctlRefusesIsRefusedInItsWords) {
  ASSERT_NO_FATAL_FAILURE(TakeSeries(SensorCamera()));
  struct Case {
    const char* name;
    const char* shortExposure;  // "": none stated
    const char* longExposure;
    const char* use;
    const char* sigma;
    std::string ctl;
  };
  const std::vector<Case> cases = {
      {"a use with one exposure", "", "1s", "2s", "6", "find --dark-at 1s" + Quoted(longDarks_) + " --use-exposure 2s"},
      {"a use beyond the prediction's reach", "100ms", "1s", "200s", "6",
       "find --dark-at 100ms" + Quoted(shortDarks_) + " --dark-at 1s" + Quoted(longDarks_) + " --use-exposure 200s"},
      {"a threshold out of range", "", "", "", "0.5", "find --dark" + Quoted(longDarks_) + " --sigma 0.5"},
  };
  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CtlResult expected = folder_->Run(c.ctl);
    EXPECT_EQ(expected.status, 1);
    const std::string refusal = expected.err.substr(0, expected.err.find('\n') + 1);
    EXPECT_THAT(expected.err.substr(refusal.size()), testing::StartsWith("usage: norrithctl find "));

    find.RemoveAll(IDC_FIND_DARK_LIST, IDC_FIND_DARK_REMOVE);
    ASSERT_TRUE(session_->Settle());
    find.Add(IDC_FIND_DARK_LIST, longDarks_);
    ASSERT_NO_FATAL_FAILURE(SetExposure(find, c.longExposure, 2));
    if (*c.shortExposure != '\0') {
      find.Add(IDC_FIND_DARK_LIST, shortDarks_);
      ASSERT_NO_FATAL_FAILURE(SetExposure(find, c.shortExposure, 5));
    }
    find.SetText(IDC_FIND_USE_EXPOSURE, c.use);
    find.SetText(IDC_FIND_SIGMA, c.sigma);
    ASSERT_TRUE(session_->Settle());
    ASSERT_NO_FATAL_FAILURE(ExpectFindRefusedWith(find, refusal));
  }
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

// Without a camera there is no budget: the dialog, which takes options from
// no command line, names where a budget comes from in its own words.
TEST_F(FindDialogSeries, WithoutACameraTheCoveredExposureAsksForOneInTheDialogsWords) {
  ASSERT_NO_FATAL_FAILURE(TakeSeries(SensorCamera()));
  const CtlResult console =
      folder_->Run("find --dark-at 100ms" + Quoted(shortDarks_) + " --dark-at 1s" + Quoted(longDarks_));
  ASSERT_EQ(console.status, 0) << console.err;
  EXPECT_THAT(console.err, HasSubstr("\nlongest exposure covered: needs a budget (--limits or --camera)\n"));

  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  FindDialog find(*session_);
  ASSERT_NE(find.Hwnd(), nullptr);
  ASSERT_NO_FATAL_FAILURE(AddBothGroups(find));
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE);
  const std::string summary = find.Text(IDC_FIND_SUMMARY);
  EXPECT_THAT(summary, HasSubstr("\r\nlongest exposure covered: needs a budget (a usable camera's limits)\r\n"));
  EXPECT_EQ(summary.find("--"), std::string::npos) << summary;
  EXPECT_EQ(find.Text(IDC_FIND_LONGEST), "longest exposure covered: needs a budget");
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

TEST_F(FindDialogTest, AltSpaceThenFOpensTheFindDialog) {
  ASSERT_NO_FATAL_FAILURE(StartNorrith(NoCameras(), false));
  ASSERT_EQ(FindDialogsOf(session_->Dialog()), 0);
  // Alt+Space opens the system menu; its own items take R, M, S, N, X and C.
  ::PostMessageA(session_->Dialog(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
  ::Sleep(500);
  ::PostMessageA(session_->Dialog(), WM_CHAR, 'f', 0x00210001);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return FindDialogsOf(session_->Dialog()) == 1; }))
      << "F chose no item of the system menu";
  FindDialog find(*session_);
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

}  // namespace
