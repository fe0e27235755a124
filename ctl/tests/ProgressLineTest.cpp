// find's progress as a console shows it (a model of a console line that a
// carriage return sends back to its start) and as a log file keeps it.
#include "ctl/ProgressLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

// What a console line shows after the text: "\r" returns to the start,
// characters overwrite; a line break is counted (none expected).
struct ConsoleLine {
  std::string shown;
  int lineBreaks = 0;
  explicit ConsoleLine(const std::string& text) {
    std::size_t column = 0;
    for (const char c : text) {
      if (c == '\r') {
        column = 0;
      } else if (c == '\n') {
        ++lineBreaks;
      } else {
        if (column < shown.size()) {
          shown[column] = c;
        } else {
          shown += c;
        }
        ++column;
      }
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  }
};

struct FakeClock {
  double now = 100.0;
  std::function<double()> Function() {
    return [this] { return now; };
  }
};

// A run of 4 dark and 6 flat frames as the finder reports it.
TEST(ProgressLine, OnAConsoleOneLineTellsPhaseFramesAndTimeLeftAndIsClearedAtTheEnd) {
  std::ostringstream err;
  FakeClock clock;
  ProgressLine line(err, ProgressForm::InPlace, clock.Function());
  line.Report(FindPhase::DarkFrames, 0, 10);
  EXPECT_EQ(ConsoleLine(err.str()).shown, "find: dark frames, 0 of 10 frames read");
  // 2 s a frame: after 3 of 10 frames in 6 s, 7 frames are 14 s away.
  for (std::size_t i = 1; i <= 3; ++i) {
    clock.now += 2.0;
    line.Report(FindPhase::DarkFrames, i, 10);
  }
  EXPECT_EQ(ConsoleLine(err.str()).shown, "find: dark frames, 3 of 10 frames read, about 14 s of frames left");
  clock.now += 2.0;
  line.Report(FindPhase::DarkFrames, 4, 10);
  line.Report(FindPhase::Analysis, 4, 10);
  // The flat frames still to come count in the time left.
  EXPECT_EQ(ConsoleLine(err.str()).shown, "find: analysis, 4 of 10 frames read, about 12 s of frames left");
  line.Report(FindPhase::FlatFrames, 4, 10);
  clock.now += 2.0;
  line.Report(FindPhase::FlatFrames, 5, 10);
  // 10 s for 5 frames: 5 left, 10 s.
  EXPECT_EQ(ConsoleLine(err.str()).shown, "find: flat frames, 5 of 10 frames read, about 10 s of frames left");
  for (std::size_t i = 6; i <= 10; ++i) {
    clock.now += 1.0;
    line.Report(FindPhase::FlatFrames, i, 10);
  }
  line.Report(FindPhase::Analysis, 10, 10);
  line.Report(FindPhase::Table, 10, 10);
  EXPECT_EQ(ConsoleLine(err.str()).shown, "find: table, 10 of 10 frames read");
  line.End();
  const ConsoleLine done(err.str());
  EXPECT_EQ(done.shown, "");
  EXPECT_EQ(done.lineBreaks, 0);
}

TEST(ProgressLine, OnAConsoleFramesComingFasterThanTheEyeAreDrawnOnlyNowAndThen) {
  std::ostringstream err;
  FakeClock clock;
  ProgressLine line(err, ProgressForm::InPlace, clock.Function());
  line.Report(FindPhase::DarkFrames, 0, 100);
  for (std::size_t i = 1; i <= 99; ++i) {
    clock.now += 0.001;
    line.Report(FindPhase::DarkFrames, i, 100);
  }
  const std::string text = err.str();
  EXPECT_LT(std::count(text.begin(), text.end(), '\r'), 5);
  clock.now += 0.001;
  line.Report(FindPhase::DarkFrames, 100, 100);  // the last frame is always shown
  EXPECT_EQ(ConsoleLine(err.str()).shown, "find: dark frames, 100 of 100 frames read");
}

TEST(ProgressLine, InALogOneLinePerPhaseAndNothingToClear) {
  std::ostringstream err;
  FakeClock clock;
  ProgressLine line(err, ProgressForm::PerPhase, clock.Function());
  line.Report(FindPhase::DarkFrames, 0, 3);
  for (std::size_t i = 1; i <= 2; ++i) {
    clock.now += 1.5;
    line.Report(FindPhase::DarkFrames, i, 3);
  }
  line.Report(FindPhase::Analysis, 2, 3);
  line.Report(FindPhase::FlatFrames, 2, 3);
  clock.now += 20;
  line.Report(FindPhase::FlatFrames, 3, 3);
  line.Report(FindPhase::Analysis, 3, 3);
  line.Report(FindPhase::Table, 3, 3);
  line.End();
  EXPECT_EQ(err.str(),
            "progress: dark frames, 0 of 3 frames read, at 0.0 s\n"
            "progress: analysis, 2 of 3 frames read, at 3.0 s\n"
            "progress: flat frames, 2 of 3 frames read, at 3.0 s\n"
            "progress: analysis, 3 of 3 frames read, at 23 s\n"
            "progress: table, 3 of 3 frames read, at 23 s\n");
}

}  // namespace
