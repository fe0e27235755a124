/*
 * Checks the frames command by building a second SimSensor from the same description and comparing
 * it, row by row, with the frame files the command wrote. This works because a sensor's pixels
 * follow from its settings, its size, the frame kind, the index and the row, so two sensors built
 * alike must agree. The truth file is held against the sensor's own defect list in the same way.
 * Further tests cover frames corrected with the camera's table, the truth at a chosen exposure and
 * refused requests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "defects/DefectListText.h"
#include "finder/frames/FrameFile.h"
#include "sim/camsim/CamsimCommand.h"
#include "sim/model/DescriptionFile.h"
#include "sim/model/SimSensor.h"
#include "sim/tests/SimTestSupport.h"

namespace {

using testing::HasSubstr;

// Camera 3 spells out its defect counts so that the total is known: 2 hot, 1 dead, 1 stuck, 1
// noisy, 1 cluster, 1 column and 1 partial row make the 8 entries expected of its truth. Camera 4
// keeps the default counts on 16 x 16 pixels, where they cannot be placed; the refusal test relies
// on that.
const char CAMERAS[] =
    "camera 3\n"
    "  width 64\n"
    "  height 48\n"
    "  sensor seed 77\n"
    "  sensor hot 2\n"
    "  sensor dead 1\n"
    "  sensor bright 0\n"
    "  sensor stuck 1\n"
    "  sensor noisy 1\n"
    "  sensor cluster 1\n"
    "  sensor column 1\n"
    "  sensor partial-column 0\n"
    "  sensor row 0\n"
    "  sensor partial-row 1\n"
    "end\n"
    "camera 4\n"
    "  width 16\n"
    "  height 16\n"
    "end\n";

class CamsimFrames : public testing::Test {
 protected:
  // Hands the description's path over as the environment's value, so the argument lists need no
  // --file. Whatever err held before is replaced, even when the run succeeds.
  int Run(std::vector<std::string> args, std::string& err) {
    std::ostringstream out, errors;
    const int code = RunCamsim(args, file_, out, errors);
    err = errors.str();
    return code;
  }

  ScratchFolder folder_;
  std::string file_ = folder_.File("cameras.txt");
  std::string out_ = folder_.File("frames");
};

TEST_F(CamsimFrames, WritesTheSensorsFramesAndItsTruth) {
  WriteFile(file_, CAMERAS);
  std::string err;
  ASSERT_EQ(Run({"frames", "3", "--dark", "2", "--flat", "1", "--out", out_}, err), 0) << err;

  SimDescription description;
  ASSERT_TRUE(LoadDescriptionFile(file_, description, err)) << err;
  SimSensor sensor;
  // The size must match camera 3's width and height in CAMERAS, or the rows compared below would
  // differ.
  ASSERT_TRUE(sensor.Build(description.FindCamera(3)->sensor, 64, 48, err)) << err;
  EXPECT_EQ(ReadFile(folder_.File("frames/truth.txt")), FormatDefectList(sensor.Truth()));
  EXPECT_EQ(sensor.Truth().Count(), 8u);

  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out_)) files += entry.is_regular_file();
  // Two dark frames, one flat frame and truth.txt; a stray temporary file would make the count
  // wrong.
  EXPECT_EQ(files, 4u);
  struct Expected {
    const char* name;
    SimFrameKind kind;
    std::uint32_t index;
  };
  // File names count from 001 but the sensor's frame index starts at 0, so dark-002.pgm is index
  // 1. Dark and flat frames are numbered separately.
  for (const Expected& e :
       {Expected{"dark-001.pgm", SimFrameKind::Dark, 0}, Expected{"dark-002.pgm", SimFrameKind::Dark, 1},
        Expected{"flat-001.pgm", SimFrameKind::Flat, 0}}) {
    std::string error;
    auto reader = OpenFrameFile((std::filesystem::path(out_) / e.name).string(), nullptr, error);
    ASSERT_TRUE(reader) << e.name << ": " << error;
    EXPECT_EQ(reader->Format().width, 64u);
    EXPECT_EQ(reader->Format().height, 48u);
    EXPECT_EQ(reader->Format().maxValue, 65535u);
    std::vector<std::uint16_t> row(64), expected(64);
    for (std::uint32_t y = 0; y < 48; ++y) {
      // The reader hands out rows in file order, so y must run from 0 upwards without a gap to
      // stay in step with the sensor's row.
      ASSERT_TRUE(reader->ReadRow(row.data())) << reader->Error();
      sensor.Row(e.kind, e.index, y, expected.data());
      ASSERT_EQ(row, expected) << e.name << " row " << y;
    }
  }
}

// The camera's own table corrects its frames: each pixel of an entry is the
// mean of the neighbours of its colour named here by hand, every other pixel
// is the raw one, and a pixel no neighbour within reach can fill stays raw.
TEST_F(CamsimFrames, CorrectedFramesFillEveryEntryFromItsNeighboursOfTheSameColour) {
  // A corrected pixel and the raw pixels whose mean it must take. The list is written by hand so
  // that the test does not repeat the search it checks.
  struct Pixel {
    std::uint32_t x, y;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> from;  // none: left as it is
  };
  struct Camera {
    const char* cfa;
    std::vector<Pixel> pixels;
  };
  const char* const ENTRIES =
      "  defect 24, 20, 1, 1\n"    // a pixel: all around
      "  defect 30, 0, 1, 48\n"    // a column: across it
      "  defect 0, 40, 64, 1\n"    // a row: above and below
      "  defect 50, 8, 3, 3\n"     // a cluster: around it
      "  defect 0, 22, 20, 17\n";  // more than twice the reach across: its middle cannot be filled
  // Neighbours are sought one pixel apart without a colour pattern and two apart with RGGB. For
  // (52, 10) in the cluster covering x 50 to 52 and y 8 to 10, the RGGB steps left and up first
  // land on 50 and 8, still inside, and so go on to 48 and 6. In the large block, (9, 24) has a
  // good pixel 3 rows up, while (9, 30) has none nearer than 9 and stays raw.
  const Camera cameras[] = {
      {"none",
       {{24, 20, {{23, 20}, {25, 20}, {24, 19}, {24, 21}}},
        {30, 5, {{29, 5}, {31, 5}}},
        {30, 40, {{29, 39}, {31, 39}, {29, 41}, {31, 41}}},  // where the lines cross: the diagonals
        {12, 40, {{12, 39}, {12, 41}}},
        {51, 9, {{49, 9}, {53, 9}, {51, 7}, {51, 11}}},
        {50, 8, {{49, 8}, {53, 8}, {50, 7}, {50, 11}}},
        {9, 24, {{9, 21}}},  // the other sides are deeper than the reach
        {9, 30, {}}}},
      {"RGGB",
       {{24, 20, {{22, 20}, {26, 20}, {24, 18}, {24, 22}}},
        {30, 5, {{28, 5}, {32, 5}}},
        {30, 40, {{28, 38}, {32, 38}, {28, 42}, {32, 42}}},
        {51, 9, {{49, 9}, {53, 9}, {51, 7}, {51, 11}}},
        {52, 10, {{48, 10}, {54, 10}, {52, 6}, {52, 12}}},  // 2 away to the left and up: in the cluster
        {9, 30, {}}}},
  };
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.cfa);
    WriteFile(file_, std::string("camera 3\n  width 64\n  height 48\n  sensor seed 77\n  sensor cfa ") + c.cfa + "\n" +
                         ENTRIES + "end\n");
    std::string err;
    // Both passes use the same folder, so the frames of the second must replace those of the
    // first.
    ASSERT_EQ(Run({"frames", "3", "--dark", "1", "--flat", "1", "--corrected", "--out", out_}, err), 0) << err;
    SimDescription description;
    ASSERT_TRUE(LoadDescriptionFile(file_, description, err)) << err;
    const SimCameraDescription& camera = *description.FindCamera(3);
    SimSensor sensor;
    ASSERT_TRUE(sensor.Build(camera.sensor, 64, 48, err)) << err;
    // An entry covers x up to but not including x + width, and likewise for y: 50, 8, 3, 3 holds x
    // 50 to 52 and y 8 to 10.
    const auto inEntry = [&](std::uint32_t x, std::uint32_t y) {
      for (const DefectRecord& r : camera.table)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
      return false;
    };
    for (const auto& [name, kind] :
         {std::pair{"dark-001.pgm", SimFrameKind::Dark}, {"flat-001.pgm", SimFrameKind::Flat}}) {
      std::vector<std::vector<std::uint16_t>> raw(48, std::vector<std::uint16_t>(64)), got = raw;
      auto reader = OpenFrameFile((std::filesystem::path(out_) / name).string(), nullptr, err);
      ASSERT_TRUE(reader) << err;
      for (std::uint32_t y = 0; y < 48; ++y) {
        // Raw values come from the sensor, since the files on disk already hold the corrected
        // ones.
        sensor.Row(kind, 0, y, raw[y].data());
        ASSERT_TRUE(reader->ReadRow(got[y].data()));
      }
      // Checked over the full frame first: correction may change no pixel outside the table's
      // entries.
      for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
          if (!inEntry(x, y)) ASSERT_EQ(got[y][x], raw[y][x]) << name << " " << x << ", " << y;
      for (const Pixel& p : c.pixels) {
        double sum = 0;
        for (const auto& [fx, fy] : p.from) sum += raw[fy][fx];
        // The mean is rounded to the nearest whole number with halves going up: a sum of 402 over
        // 4 pixels is 100.5 and gives 101. The sum is a double, so the division keeps its
        // fraction. An empty list means the raw value must come through.
        const double expected = p.from.empty() ? raw[p.y][p.x] : std::floor(sum / p.from.size() + 0.5);
        EXPECT_EQ(got[p.y][p.x], expected) << name << " " << p.x << ", " << p.y;
      }
    }
  }
}

TEST_F(CamsimFrames, WithoutADescriptionUsesTheBuiltInCamera) {
  std::ostringstream out, errors;
  // The empty path leaves the command without a description. No --dark is given either, so the
  // truth is written but no dark frame.
  ASSERT_EQ(RunCamsim({"frames", "1", "--out", out_}, "", out, errors), 0) << errors.str();
  SimSensor sensor;
  std::string err;
  // Default settings at 2048 x 1536 are what the built-in camera has to match.
  ASSERT_TRUE(sensor.Build(SimSensorSettings(), 2048, 1536, err)) << err;
  EXPECT_EQ(ReadFile(folder_.File("frames/truth.txt")), FormatDefectList(sensor.Truth()));
  EXPECT_FALSE(std::filesystem::exists(folder_.File("frames/dark-001.pgm")));
}

// The truth at an exposure is the sensor's: the same whatever number of dark
// frames is taken with it, and it holds tail pixels that only stand out there.
TEST_F(CamsimFrames, TheTruthAtAnExposureIsTheSameWhateverFramesAreTaken) {
  WriteFile(file_,
            "camera 5\n  width 128\n  height 96\n  sensor hot-tail 400\n  sensor dark-spread 20\n"
            "  sensor hot 0\n  sensor cluster 0\nend\n");
  std::string first, err;
  std::size_t least = 0;
  for (const char* darks : {"0", "1", "4", "16"}) {
    SCOPED_TRACE(darks);
    // A folder for each count keeps one run's files from being mistaken for another's.
    const std::string out = folder_.File(std::string("frames-") + darks);
    ASSERT_EQ(Run({"frames", "5", "--dark", darks, "--exposure", "1s", "--truth-at", "4s", "--out", out}, err), 0)
        << err;
    const std::string truth = ReadFile(out + "/truth.txt");
    // The run with no dark frames sets the reference, and the later ones are compared with it.
    if (first.empty()) first = truth;
    EXPECT_EQ(truth, first);
    // Counts the lines of the truth text. The passes must all give the same text, so the count
    // left by the last one serves for the comparison at the end.
    least = std::count(truth.begin(), truth.end(), '\n');
  }
  // Without the tail at 4 s the truth is the planted defects alone.
  ASSERT_EQ(Run({"frames", "5", "--exposure", "1s", "--truth-at", "1ms", "--out", folder_.File("short")}, err), 0)
      << err;
  const std::string planted = ReadFile(folder_.File("short/truth.txt"));
  EXPECT_GT(least, static_cast<std::size_t>(std::count(planted.begin(), planted.end(), '\n')));
}

TEST_F(CamsimFrames, RefusesBadRequestsWithAMessage) {
  WriteFile(file_, CAMERAS);
  // An ordinary file, used below where a folder is asked for, so that creating the folder fails.
  WriteFile(folder_.File("plain"), "");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // 10001 is one above the largest frame count. In the case where --out follows --dark directly,
  // the count is missing and must be reported as such. Camera 4 is a valid description whose
  // defects do not fit, so it fails later than the others, when its sensor is built.
  for (const Case& c :
       {Case{{"frames", "9", "--dark", "1", "--out", out_}, "no camera 9 in"},
        Case{{"frames", "3", "--dark", "1"}, "frames needs --out DIR"},
        Case{{"frames", "3", "--dark", "-1", "--out", out_}, "--dark takes a number of frames from 0 to 10000"},
        Case{{"frames", "3", "--flat", "10001", "--out", out_}, "--flat takes a number of frames"},
        Case{{"frames", "3", "--dark", "--out", out_}, "--dark takes a number of frames"},
        Case{{"frames", "3", "--grey", "1", "--out", out_}, "usage"},
        Case{{"frames", "x", "--out", out_}, "bad camera id"},
        Case{{"frames", "4", "--out", out_}, "camera 4: cannot place"},
        Case{{"frames", "3", "--dark", "1", "--out", folder_.File("plain")}, "cannot create the folder"}}) {
    std::string err;
    EXPECT_EQ(Run(c.args, err), 1);
    EXPECT_THAT(err, HasSubstr(c.message)) << c.args[1];
  }
}

}  // namespace
