// norrithctl.exe find under Wine on frames that cannot give a sound table:
// a colour picture or a JPEG instead of raw data, a colour sensor read under
// a layout its flats contradict, and finds beyond what a sensor has, which
// --write gives the camera only with --force. Each is told in the console,
// and the camera's table is left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/ctl/CtlFolder.h"
#include "tests/find/CamsimFrameFiles.h"
#include "tests/ui/SimCameras.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

constexpr int K_FRAMES = 3;  // of each kind

std::string SensorCamera(const std::string& extra = "") {
  return CameraBlock(
      1, "Brimlet BX-320", 320, 240, 64,
      "  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n  sensor dead 3\n  sensor cluster 2\n" + extra);
}

std::string FrameArguments() { return " " + FrameListArguments(K_FRAMES); }

void TakeFrames(const CtlFolder& folder) {
  const CtlResult taken = folder.RunCamsim("frames 1 --dark " + std::to_string(K_FRAMES) + " --flat " +
                                           std::to_string(K_FRAMES) + " --out frames");
  ASSERT_EQ(taken.status, 0) << taken.err;
}

// A 24-bit BMP written byte by byte: bottom-up rows of blue, green, red,
// each row padded to 4 bytes.
// shift moves the pattern: frames of one series must differ, as real ones do.
std::string Bmp24(std::uint32_t width, std::uint32_t height, bool grey, unsigned shift = 0) {
  const std::uint32_t stride = (3 * width + 3) / 4 * 4, size = 54 + stride * height;
  std::string b(54, '\0');
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, width), put32(22, height);
  b[26] = 1, b[28] = 24;
  put32(34, stride * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::string row(stride, '\0');
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned v = (x * 7 + y * 13 + shift) % 200 + 20;
      row[3 * x] = static_cast<char>(v);                       // blue
      row[3 * x + 1] = static_cast<char>(v);                   // green
      row[3 * x + 2] = static_cast<char>(grey ? v : 255 - v);  // red
    }
    b += row;
  }
  return b;
}

// A colour picture and a JPEG are refused by what they are, in one line
// that says what to save instead; grey saved as colour is read as grey.
TEST(NorrithCtlFindTrust, PicturesThatAreNoRawDataAreRefusedByName) {
  const CtlFolder folder(SensorCamera(), LibraryPlacement::Absent);
  std::ofstream(folder.File("colour.bmp"), std::ios::binary) << Bmp24(32, 24, false);
  std::ofstream(folder.File("grey.bmp"), std::ios::binary) << Bmp24(32, 24, true);
  std::ofstream(folder.File("grey2.bmp"), std::ios::binary) << Bmp24(32, 24, true, 1);
  std::ofstream(folder.File("photo.jpg"), std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1\1", 13);
  struct Case {
    const char* file;
    std::string err;
  } cases[] = {
      {"colour.bmp",
       "colour.bmp: unsupported format: a colour image (24-bit BGR pixels whose red, green and blue "
       "differ), not raw sensor data; save the camera's raw (Mono or Bayer) data\n"},
      {"photo.jpg",
       "photo.jpg: unsupported format: JPEG is lossy (it moves and smears pixels), not raw sensor data; "
       "save the camera's raw (Mono or Bayer) data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CtlResult result = folder.Run(std::string("find --dark ") + c.file + " -o found.txt");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(folder.Exists("found.txt"));
  }
  const CtlResult grey = folder.Run("find --dark grey.bmp grey2.bmp");
  EXPECT_EQ(grey.status, 0) << grey.err;
  EXPECT_THAT(grey.err, HasSubstr("frames: 2 dark, 0 flat, 32 x 24, full scale 255\n"));
}

// A colour camera's frames under --cfa none, or under the other diagonal's
// pattern, are refused in one line with the phases' levels; a pattern stated
// for a monochrome camera goes on with one warning and the planted table.
TEST(NorrithCtlFindTrust, AStatedLayoutTheFlatsContradictIsRefused) {
  const CtlFolder colour(SensorCamera("  sensor cfa RGGB\n"), LibraryPlacement::Absent);
  TakeFrames(colour);
  for (const char* cfa : {"none", "GRBG"}) {
    SCOPED_TRACE(cfa);
    colour.WriteTextFile("found.txt", "old\r\n");
    const CtlResult result = colour.Run("find" + FrameArguments() + " --cfa " + cfa + " -o found.txt");
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, StartsWith("frames\\flat-001.pgm: the flats' 2 x 2 phases answer "));
    EXPECT_THAT(result.err, HasSubstr(std::string(cfa) == "none"
                                          ? "as a colour sensor's do (RGGB or BGGR), but --cfa states no colour filter"
                                          : "which suggests RGGB or BGGR"));
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    EXPECT_EQ(ReadWholeFile(colour.File("found.txt")), "old\r\n");
  }

  const CtlFolder mono(SensorCamera(), LibraryPlacement::Absent);
  TakeFrames(mono);
  const std::string truth = ReadWholeFile(mono.File("frames\\truth.txt"));
  const CtlResult result = mono.Run("find" + FrameArguments() + " --cfa BGGR -o found.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(mono.File("found.txt")), truth);
  EXPECT_THAT(result.err, HasSubstr("\nwarning: the flats' 2 x 2 phases answer "));
  EXPECT_THAT(result.err, HasSubstr(" alike, as a monochrome sensor's do, but --cfa states BGGR; each phase is judged "
                                    "on its own as stated\n"));
}

// A threshold deep in the noise marks far more than a sensor has: the
// summary says so, --write leaves the camera's table alone, and --force
// writes it all the same (the budget dropping most, which is told too).
TEST(NorrithCtlFindTrust, ImplausibleFindsAreWrittenOnlyWithForce) {
  const CtlFolder folder(SensorCamera("  defect 300, 7, 1, 1\n"));
  TakeFrames(folder);
  const std::string noisy = "find" + FrameArguments() + " --sigma 2 --camera 1 --write";
  const CtlResult refused = folder.Run(noisy);
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("\nwarning: the finds are implausible: "));
  EXPECT_THAT(refused.err, HasSubstr("\nThe table found is not written to camera 1: the finds are implausible: "));
  EXPECT_THAT(refused.err, HasSubstr("Give --force to write it all the same.\n"));
  EXPECT_EQ(folder.SavedTable(1), (std::vector<DefectRecord>{{300, 7, 1, 1}}));

  const CtlResult forced = folder.Run(noisy + " --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_THAT(forced.err, HasSubstr("\nwarning: the budget dropped "));
  const std::vector<DefectRecord> written = folder.SavedTable(1);
  EXPECT_GT(written.size(), 20u);
  EXPECT_NE(std::find(written.begin(), written.end(), DefectRecord{300, 7, 1, 1}), written.end());

  const CtlResult alone = folder.Run("find" + FrameArguments() + " --force");
  EXPECT_EQ(alone.status, 1);
  EXPECT_THAT(alone.err, StartsWith("The option --force needs --write"));
}

}  // namespace
