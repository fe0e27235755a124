#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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
  ASSERT_TRUE(sensor.Build(description.FindCamera(3)->sensor, 64, 48, err)) << err;
  EXPECT_EQ(ReadFile(folder_.File("frames/truth.txt")), FormatDefectList(sensor.Truth()));
  EXPECT_EQ(sensor.Truth().Count(), 8u);

  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 4u);
  struct Expected {
    const char* name;
    SimFrameKind kind;
    std::uint32_t index;
  };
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
      ASSERT_TRUE(reader->ReadRow(row.data())) << reader->Error();
      sensor.Row(e.kind, e.index, y, expected.data());
      ASSERT_EQ(row, expected) << e.name << " row " << y;
    }
  }
}

TEST_F(CamsimFrames, WithoutADescriptionUsesTheBuiltInCamera) {
  std::ostringstream out, errors;
  ASSERT_EQ(RunCamsim({"frames", "1", "--out", out_}, "", out, errors), 0) << errors.str();
  SimSensor sensor;
  std::string err;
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
    const std::string out = folder_.File(std::string("frames-") + darks);
    ASSERT_EQ(Run({"frames", "5", "--dark", darks, "--exposure", "1s", "--truth-at", "4s", "--out", out}, err), 0)
        << err;
    const std::string truth = ReadFile(out + "/truth.txt");
    if (first.empty()) first = truth;
    EXPECT_EQ(truth, first);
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
  WriteFile(folder_.File("plain"), "");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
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
