// Frames listed wrongly, planted in a run of the whole command: a frame
// listed twice or under another name, a stack's page repeated, a dark among
// the flats, a flat among the darks, a flat of another exposure. The levels
// in the messages are worked out here from the planted pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "MemoryFrames.h"
#include "finder/FindRun.h"

namespace {

double MeanOf(const MemoryFrame& frame) {
  double sum = 0;
  for (std::uint16_t v : frame.pixels) sum += v;
  return sum / static_cast<double>(frame.pixels.size());
}

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

class FrameListChecksRun : public ::testing::Test {
 public:  // the cases below spoil the run through these
  void SetUp() override {
    frames_ = MemoryFrames();
    request_ = FindRequest();
    SensorModel model;
    model.seed = 5;
    sensor_ = std::make_unique<SyntheticSensor>(model, std::vector<PlantedDefect>{});
    // Five of each made; four of each listed, the fifth kept for mistakes.
    for (std::uint32_t i = 0; i < 5; ++i) {
      frames_.Add("d" + std::to_string(i) + ".pgm", *sensor_, false, i);
      frames_.Add("f" + std::to_string(i) + ".pgm", *sensor_, true, i);
      if (i < 4) {
        request_.darkPaths.push_back("d" + std::to_string(i) + ".pgm");
        request_.flatPaths.push_back("f" + std::to_string(i) + ".pgm");
      }
    }
  }

  int Run() {
    std::ostringstream out;
    err_.str("");
    return RunFind(request_, frames_.Opener(), out, err_);
  }

  // The lower middle of the listed frames' levels, as a list's level.
  double ListLevel(const std::vector<std::string>& paths) {
    std::vector<double> levels;
    for (const std::string& path : paths) levels.push_back(MeanOf(frames_[path]));
    std::sort(levels.begin(), levels.end());
    return levels[(levels.size() - 1) / 2];
  }

  // A copy of a frame with its light (its level above the darks') scaled.
  void ScaledFlat(const std::string& name, const std::string& from, double factor) {
    const double dark = ListLevel(request_.darkPaths);
    MemoryFrame frame = frames_[from];
    for (std::uint16_t& v : frame.pixels) {
      v = static_cast<std::uint16_t>(std::clamp(dark + (v - dark) * factor, 0.0, 65535.0));
    }
    frames_[name] = frame;
  }

  // A copy of a frame with every pixel raised by a share of its list's level:
  // a dark of a longer exposure, or of a sensor that warmed a little.
  void RaisedDark(const std::string& name, const std::string& from, double share) {
    const double raise = share * ListLevel(request_.darkPaths);
    MemoryFrame frame = frames_[from];
    for (std::uint16_t& v : frame.pixels) v = static_cast<std::uint16_t>(std::min(v + raise, 65535.0));
    frames_[name] = frame;
  }

  std::unique_ptr<SyntheticSensor> sensor_;
  MemoryFrames frames_;
  FindRequest request_;
  std::ostringstream err_;
};

constexpr char REPEAT[] = "; real frames differ by their noise, so one is listed twice\n";

TEST_F(FrameListChecksRun, AFrameWhoseContentRepeatsIsRefusedNamingBoth) {
  struct Case {
    const char* name;
    std::function<void(FindRequest&, MemoryFrames&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"the same file twice", [](FindRequest& r, MemoryFrames&) { r.darkPaths.push_back("d1.pgm"); },
       std::string("d1.pgm: the same frame as d1.pgm") + REPEAT},
      {"a copy under another name",
       [](FindRequest& r, MemoryFrames& f) {
         f["link-to-d2.pgm"] = f["d2.pgm"];
         r.darkPaths.insert(r.darkPaths.begin() + 1, "link-to-d2.pgm");
       },
       std::string("d2.pgm: the same frame as link-to-d2.pgm") + REPEAT},
      {"a dark listed among the flats too", [](FindRequest& r, MemoryFrames&) { r.flatPaths.push_back("d0.pgm"); },
       std::string("d0.pgm: the same frame as the dark frame d0.pgm") + REPEAT},
      {"a flat listed among the darks as well",
       [](FindRequest& r, MemoryFrames& f) {
         // Given the dark list's level, so that only the repeat tells it.
         f["f-dark.pgm"] = f["d4.pgm"];
         r.darkPaths.push_back("f-dark.pgm");
         r.flatPaths.push_back("f-dark.pgm");
       },
       std::string("f-dark.pgm: the same frame as the dark frame f-dark.pgm") + REPEAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.spoil(request_, frames_);
    EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
    EXPECT_EQ(err_.str(), c.message);
  }
}

TEST_F(FrameListChecksRun, ARepeatedPageOfAStackIsNamedByItsPage) {
  frames_.Add("stack.pgm", *sensor_, false, 10);
  frames_.AddPage("stack.pgm", *sensor_, false, 11);
  frames_.AddPage("stack.pgm", *sensor_, false, 10);
  request_.darkPaths = {"stack.pgm"};
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  EXPECT_EQ(err_.str(), std::string("stack.pgm, frame 3: the same frame as stack.pgm, frame 1") + REPEAT);
}

TEST_F(FrameListChecksRun, AFrameFarFromItsListsLevelIsRefusedWithBothLevels) {
  struct Case {
    const char* name;
    std::function<void(FrameListChecksRun&)> spoil;
    const char* odd;  // the frame refused
    bool darkList;    // the list it is in
  };
  const Case cases[] = {
      {"a dark among the flats", [](FrameListChecksRun& t) { t.request_.flatPaths.push_back("d4.pgm"); }, "d4.pgm",
       false},
      {"a flat among the darks", [](FrameListChecksRun& t) { t.request_.darkPaths.push_back("f4.pgm"); }, "f4.pgm",
       true},
      {"a flat of half the exposure",
       [](FrameListChecksRun& t) {
         t.ScaledFlat("half.pgm", "f4.pgm", 0.5);
         t.request_.flatPaths.insert(t.request_.flatPaths.begin(), "half.pgm");
       },
       "half.pgm", false},
      {"a flat of 1.3 times the exposure",
       [](FrameListChecksRun& t) {
         t.ScaledFlat("more.pgm", "f4.pgm", 1.3);
         t.request_.flatPaths.push_back("more.pgm");
       },
       "more.pgm", false},
      // The synthetic sensor's darks are at 1000 DN: 40 DN is a dark signal
      // of 4 % of the level added by a longer exposure.
      {"a dark of a longer exposure at the end",
       [](FrameListChecksRun& t) {
         t.RaisedDark("longer.pgm", "d4.pgm", 0.04);
         t.request_.darkPaths.push_back("longer.pgm");
       },
       "longer.pgm", true},
      {"a dark of a longer exposure in the middle",
       [](FrameListChecksRun& t) {
         t.RaisedDark("longer.pgm", "d4.pgm", 0.04);
         t.request_.darkPaths.insert(t.request_.darkPaths.begin() + 2, "longer.pgm");
       },
       "longer.pgm", true},
      {"two flats, the second a dark",
       [](FrameListChecksRun& t) {
         t.request_.flatPaths = {"f0.pgm", "d4.pgm"};
       },
       "d4.pgm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.spoil(*this);
    const std::vector<std::string>& list = c.darkList ? request_.darkPaths : request_.flatPaths;
    // Of two frames, the second is measured against the first.
    const double listLevel = list.size() == 2 ? MeanOf(frames_[list[0]]) : ListLevel(list);
    EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
    EXPECT_EQ(err_.str(), std::string(c.odd) + ": level " + OneDecimal(MeanOf(frames_[c.odd])) + ", far from the " +
                              (c.darkList ? "dark" : "flat") + " frames' level " + OneDecimal(listLevel) +
                              ": a frame of another kind or exposure\n");
  }
}

TEST_F(FrameListChecksRun, FramesThatDifferOnlyByTheirNoiseOrALittleLightRun) {
  // A light that flickers by 5% and a fifth frame of each kind: nothing refused.
  ScaledFlat("brighter.pgm", "f4.pgm", 1.05);
  request_.flatPaths.push_back("brighter.pgm");
  request_.darkPaths.push_back("d4.pgm");
  // A sensor that warmed a little: a dark 0.6 % above the others.
  RaisedDark("warmer.pgm", "d4.pgm", 0.006);
  request_.darkPaths.push_back("warmer.pgm");
  EXPECT_EQ(Run(), FIND_OK) << err_.str();
}

}  // namespace
