// The finder on real sensors' frames that Debian ships, converted to PGM by
// real_frames.py (Debian's python3-astropy and dcraw) in the set-up: what no
// model of ours made. A package missing skips the test, saying which.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "defects/DefectListText.h"
#include "finder/FindRun.h"
#include "finder/analysis/Detections.h"
#include "finder/frames/FrameFile.h"

#ifndef NORRITH_REAL_FRAMES_SCRIPT
#error "the converter's path is given by the build"
#endif

namespace {

constexpr const char* PHOTO = "/usr/share/doc/rawtran/IMG_5952.CR2";

struct Converted {
  int status = -1;
  std::string folder, message;
};

const Converted& Frames() {
  static const Converted CONVERTED = [] {
    Converted c;
    c.folder = ::testing::TempDir() + "norrith-real-frames";
    std::filesystem::create_directories(c.folder);
    const std::string log = c.folder + "/convert.log";
    const std::string command =
        std::string("/usr/bin/python3 ") + NORRITH_REAL_FRAMES_SCRIPT + " " + c.folder + " 2>" + log;
    const int raw = std::system(command.c_str());
    c.status = raw == -1 ? -1 : WEXITSTATUS(raw);
    std::ifstream in(log);
    std::getline(in, c.message);
    return c;
  }();
  return CONVERTED;
}

struct FindOutcome {
  int status = -1;
  std::string table, summary;
  std::vector<DefectEntry> entries;
};

FindOutcome Find(const std::vector<std::string>& darks, const std::vector<std::string>& flats) {
  FindRequest request;
  for (const std::string& d : darks) request.darkPaths.push_back(Frames().folder + "/" + d);
  for (const std::string& f : flats) request.flatPaths.push_back(Frames().folder + "/" + f);
  std::ostringstream out, err;
  FindOutcome run;
  run.status = RunFind(request, &OpenFrameFile, out, err);
  run.table = out.str();
  run.summary = err.str();
  // Kept in the test's XML output (--gtest_output=xml), for comparing runs.
  ::testing::Test::RecordProperty("table", run.table);
  ::testing::Test::RecordProperty("summary", run.summary);
  std::istringstream lines(run.table);
  for (std::string line; std::getline(lines, line);) {
    DefectEntry e{};
    if (std::sscanf(line.c_str(), "%d, %d, %d, %d", &e.x, &e.y, &e.width, &e.height) == 4) run.entries.push_back(e);
  }
  return run;
}

class RealFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Converted& c = Frames();
    if (c.status == 3) GTEST_SKIP() << "not installed (scripts/install-deps installs it): " << c.message;
    ASSERT_EQ(c.status, 0) << "real_frames.py failed: " << c.message;
  }
};

// The raw flat, trimmed of its overscan: fall-off to the corners, dust, and
// rows a little brighter at its read-out sections' borders every 512 rows.
TEST_F(RealFramesTest, FlatGivesNoBlockAndItsSectionStepsAsRows) {
  const FindOutcome run = Find({"flat-bias.pgm"}, {"flat.pgm"});
  ASSERT_EQ(run.status, 0) << run.summary;
  // What a camera cannot mend: blocks beyond 5 x 5 (a pair of lines aside).
  std::string wrong;
  for (const DefectEntry& e : run.entries) {
    const bool line = std::min(e.width, e.height) <= 2;  // a line or a pair of lines
    if (!line && (e.width > 5 || e.height > 5)) wrong += " a block " + EntryText(e) + ";";
  }
  EXPECT_EQ(wrong, "") << run.table << run.summary;
  // The section borders every 512 rows stand out across the sensor: rows.
  for (const int y : {513, 1025, 1537}) {
    bool row = false;
    for (const DefectEntry& e : run.entries) row = row || (e.y == y && e.height == 1 && e.width == 2048);
    EXPECT_TRUE(row) << "row " << y << "\n" << run.table;
  }
  EXPECT_NE(run.summary.find("regions: "), std::string::npos) << run.summary;
  EXPECT_NE(run.summary.find("larger than the 5 x 5 a camera fills"), std::string::npos) << run.summary;
}

// One frame of a camera's masked border: read noise with heavy tails on both
// sides, and row 1 brighter. Only the row is a defect.
TEST_F(RealFramesTest, DarkNoiseTailsAreToldNotEntered) {
  const FindOutcome run = Find({"border.pgm"}, {});
  ASSERT_EQ(run.status, 0) << run.summary;
  ASSERT_EQ(run.entries.size(), 1u) << run.table << run.summary;
  EXPECT_EQ(EntryText(run.entries[0]), "0, 1, 74, 1") << run.summary;
  EXPECT_NE(run.summary.find("as heavy below as above"), std::string::npos) << run.summary;
  EXPECT_NE(run.summary.find("found: 1 find: 0 hot, 0 dark/dead"), std::string::npos) << run.summary;
}

// The flat clipped to 16 bits instead of halved: 77 % of it at full scale.
TEST_F(RealFramesTest, SaturatedFlatIsNamed) {
  const FindOutcome run = Find({"flat-clipped-bias.pgm"}, {"flat-clipped.pgm"});
  EXPECT_EQ(run.status, FIND_REFUSED_INPUT);
  EXPECT_NE(run.summary.find("saturated"), std::string::npos) << run.summary;
  EXPECT_NE(run.summary.find(" % of their pixels are at full scale (65535)"), std::string::npos) << run.summary;
  EXPECT_NE(run.summary.find("a shorter exposure or less light"), std::string::npos) << run.summary;
  EXPECT_EQ(run.summary.find("one exposure?"), std::string::npos) << run.summary;
}

// The raw flat untrimmed: 50 overscan columns on each side, at the bias level.
TEST_F(RealFramesTest, BorderWithoutLightIsToldAndLeftOut) {
  const FindOutcome run = Find({"flat-full-bias.pgm"}, {"flat-full.pgm"});
  ASSERT_EQ(run.status, 0) << run.summary;
  std::string inBorder;
  for (const DefectEntry& e : run.entries)
    if (e.x < 50 || e.x + e.width > 2098) inBorder += " " + EntryText(e) + ";";
  EXPECT_EQ(inBorder, "") << run.summary;
  EXPECT_NE(run.summary.find("border: columns 0 to "), std::string::npos) << run.summary;
  EXPECT_NE(run.summary.find("answer no light (optical black or overscan)"), std::string::npos) << run.summary;
  EXPECT_EQ(run.summary.find(" stuck,"), run.summary.find(" 0 stuck,") + 2) << run.summary;
}

TEST(CameraPhotoTest, IsToldAsNoRawSensorFrame) {
  if (!std::filesystem::exists(PHOTO)) GTEST_SKIP() << "rawtran-doc is not installed (scripts/install-deps)";
  std::string error;
  EXPECT_EQ(OpenFrameFile(PHOTO, nullptr, error), nullptr);
  EXPECT_NE(error.find("camera photo"), std::string::npos) << error;
  EXPECT_NE(error.find("PGM"), std::string::npos) << error;
}

}  // namespace
