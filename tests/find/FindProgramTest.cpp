// norrithctl.exe find under Wine, end to end: camsim.exe takes the frames of
// a simulated camera, find reads them as PGM, PNG and TIFF, and its table is
// checked against the planted truth, then given to the camera through the
// dialog's Overwrite and through --write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/resource.h"
#include "finder/frames/FrameFile.h"
#include "finder/frames/tests/FrameFileTestSupport.h"
#include "sim/model/DescriptionFile.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/find/CamsimFrameFiles.h"
#include "tests/find/GreyImageFiles.h"
#include "tests/ui/SimCameras.h"

namespace {

using testing::HasSubstr;

constexpr int K_FRAMES = 3;  // of each kind

// 320 x 240 with a few defects of every kind, strong enough to be found every time.
std::string SensorCamera(const std::string& extra = "") {
  return CameraBlock(1, "Brimlet BX-320", 320, 240, 64,
                     "  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n  sensor dead 3\n"
                     "  sensor bright 2\n  sensor stuck 2\n  sensor noisy 2\n  sensor cluster 3\n  sensor column 1\n"
                     "  sensor partial-column 1\n  sensor row 1\n  sensor partial-row 1\n" +
                         extra);
}

// "X, Y, W, H" lines as records, whatever their line ends.
std::vector<DefectRecord> Records(const std::string& text) {
  std::vector<DefectRecord> records;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    unsigned x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(line.c_str(), "%u, %u, %u, %u", &x, &y, &w, &h) == 4) {
      records.push_back({static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(w),
                         static_cast<std::uint16_t>(h)});
    }
  }
  return records;
}

// The find arguments naming every frame with this extension.
std::string FrameArguments(const char* extension) { return FrameListArguments(K_FRAMES, extension); }

// camsim.exe frames for camera 1; truth.txt as it wrote it.
std::string TakeFrames(const CtlFolder& folder) {
  const CtlResult taken = folder.RunCamsim("frames 1 --dark " + std::to_string(K_FRAMES) + " --flat " +
                                           std::to_string(K_FRAMES) + " --out frames");
  EXPECT_EQ(taken.status, 0) << taken.err;
  return ReadWholeFile(folder.File("frames\\truth.txt"));
}

// Each PGM frame again as a PNG and a TIFF of the same samples.
void ConvertFrames(const CtlFolder& folder) {
  for (const char* kind : {"dark", "flat"}) {
    for (int i = 1; i <= K_FRAMES; ++i) {
      std::string error;
      const ReadFrame frame = ReadWhole(OpenFrameFile(folder.File(FrameName(kind, i, "pgm")), nullptr, error), error);
      ASSERT_EQ(frame.error, "");
      ASSERT_TRUE(WriteGrey16Png(folder.File(FrameName(kind, i, "png")), frame.format.width, frame.format.height,
                                 frame.samples));
      ASSERT_TRUE(WriteGrey16Tiff(folder.File(FrameName(kind, i, "tif")), frame.format.width, frame.format.height,
                                  frame.samples));
    }
  }
}

TEST(NorrithCtlFind, FindsThePlantedTableInPgmPngAndTiffFramesWithoutTheLibrary) {
  // No Tavlin.dll beside norrithctl: find alone needs none.
  const CtlFolder folder(SensorCamera(), LibraryPlacement::Absent);
  const std::string truth = TakeFrames(folder);
  ASSERT_GE(Records(truth).size(), 20u) << truth;
  ConvertFrames(folder);
  for (const char* extension : {"pgm", "png", "tif"}) {
    SCOPED_TRACE(extension);
    const std::string output = std::string("found-") + extension + ".txt";
    const std::string map = std::string("map-") + extension + ".svg";
    const CtlResult result = folder.Run("find " + FrameArguments(extension) + " -o " + output + " --map " + map);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadWholeFile(folder.File(output)), truth);
    EXPECT_THAT(result.err, HasSubstr("frames: 3 dark, 3 flat, 320 x 240"));
    EXPECT_THAT(result.err, HasSubstr("dropped: 0\n"));
    EXPECT_EQ(ReadWholeFile(folder.File(map)).rfind("<svg", 0), 0u);
    // And to standard output when there is no -o, the same bytes.
    EXPECT_EQ(folder.Run("find " + FrameArguments(extension)).out, truth);
  }
}

TEST(NorrithCtlFind, WildcardsFromTheCommandPromptAreExpandedByTheProgram) {
  // cmd.exe passes "frames\dark-*.pgm" as written; the program expands it.
  const CtlFolder folder(SensorCamera(), LibraryPlacement::Absent);
  const std::string truth = TakeFrames(folder);
  ASSERT_GE(Records(truth).size(), 20u) << truth;
  folder.WriteTextFile("find.cmd",
                       "@norrithctl find --dark frames\\dark-*.pgm --flat frames\\flat-00?.pgm -o found.txt\r\n");
  const CtlResult found = folder.RunScript("find.cmd");
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_THAT(found.err, HasSubstr("frames: 3 dark, 3 flat, 320 x 240"));
  EXPECT_EQ(ReadWholeFile(folder.File("found.txt")), truth);
  // A pattern that matches nothing is refused, naming it; nothing is written.
  folder.WriteTextFile("none.cmd",
                       "@norrithctl find --dark frames\\dark-*.pgm --flat frames\\flat-*.tif -o none.txt\r\n");
  const CtlResult none = folder.RunScript("none.cmd");
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("The option --flat is refused: \"frames\\flat-*.tif\" matches no file."));
  EXPECT_FALSE(folder.Exists("none.txt"));
}

// Each stack's PGM frames as the pages of one TIFF: frames\dark.tif, frames\flat.tif.
void StackFrames(const CtlFolder& folder) {
  for (const char* kind : {"dark", "flat"}) {
    std::vector<std::vector<std::uint16_t>> pages;
    std::uint32_t width = 0, height = 0;
    for (int i = 1; i <= K_FRAMES; ++i) {
      std::string error;
      ReadFrame frame = ReadWhole(OpenFrameFile(folder.File(FrameName(kind, i, "pgm")), nullptr, error), error);
      ASSERT_EQ(frame.error, "");
      width = frame.format.width;
      height = frame.format.height;
      pages.push_back(std::move(frame.samples));
    }
    ASSERT_TRUE(WriteGrey16TiffStack(folder.File(std::string("frames\\") + kind + ".tif"), width, height, pages));
  }
}

TEST(NorrithCtlFind, AMultiPageTiffIsAStackOfFrames) {
  const CtlFolder folder(SensorCamera(), LibraryPlacement::Absent);
  const std::string truth = TakeFrames(folder);
  ASSERT_NO_FATAL_FAILURE(StackFrames(folder));
  const CtlResult result = folder.Run("find --dark frames\\dark.tif --flat frames\\flat.tif -o found.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWholeFile(folder.File("found.txt")), truth);
  // One file of each kind, three frames in it.
  EXPECT_THAT(result.err, HasSubstr("frames: 3 dark, 3 flat, 320 x 240"));
}

// The report's exposure section: the summary's lines of the series and the curve.
std::string ExposureSection(const std::string& report) {
  const std::size_t start = report.find("<section id=\"exposure\">");
  if (start == std::string::npos) return "";
  return report.substr(start, report.find("</section>", start) - start);
}

// TIFF frames whose pages state their exposure, as camsim saves them: grouped
// by it, they give the table and the curve that naming each group gives.
TEST(NorrithCtlFind, DarkFramesAtTheExposureTheirFilesStateAreGroupedByIt) {
  const CtlFolder folder(SensorCamera(), LibraryPlacement::Absent);
  for (const char* at : {"100ms", "1s"}) {
    const CtlResult taken =
        folder.RunCamsim(std::string("frames 1 --dark 3 --flat 3 --exposure ") + at + " --format tiff --out " + at);
    ASSERT_EQ(taken.status, 0) << taken.err;
  }
  const std::string flats = " --flat 1s\\flat-001.tif 1s\\flat-002.tif 1s\\flat-003.tif --use-exposure 4s";
  const CtlResult named = folder.Run(
      "find --dark-at 100ms 100ms\\dark-001.tif 100ms\\dark-002.tif 100ms\\dark-003.tif --dark-at 1s "
      "1s\\dark-001.tif 1s\\dark-002.tif 1s\\dark-003.tif" +
      flats + " -o named.txt --report named.html");
  ASSERT_EQ(named.status, 0) << named.err;
  // The files in any order; a wildcard's too.
  const CtlResult stated = folder.Run("find --dark-at auto 1s\\dark-00?.tif 100ms\\dark-*.tif" + flats +
                                      " -o stated.txt --report stated.html");
  ASSERT_EQ(stated.status, 0) << stated.err;
  EXPECT_EQ(ReadWholeFile(folder.File("stated.txt")), ReadWholeFile(folder.File("named.txt")));
  const std::string section = ExposureSection(ReadWholeFile(folder.File("named.html")));
  EXPECT_THAT(section, HasSubstr("<svg"));
  EXPECT_EQ(ExposureSection(ReadWholeFile(folder.File("stated.html"))), section);
  EXPECT_EQ(stated.err, named.err);

  // A frame that states no exposure is refused by name, nothing written.
  std::string error;
  const ReadFrame frame = ReadWhole(OpenFrameFile(folder.File("1s\\dark-001.tif"), nullptr, error), error);
  ASSERT_EQ(frame.error, "");
  ASSERT_TRUE(WriteGrey16Tiff(folder.File("plain.tif"), frame.format.width, frame.format.height, frame.samples));
  const CtlResult plain = folder.Run("find --dark-at auto 100ms\\dark-001.tif plain.tif" + flats + " -o none.txt");
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err,
            "plain.tif: it states no exposure time (a TIFF page's ExposureTime tag, 33434): give its exposure with "
            "--dark-at TIME\n");
  EXPECT_FALSE(folder.Exists("none.txt"));
}

// Two pixels in three bytes, one stream least significant bit first: the
// first pixel's low 8 bits, then its high 4 bits with the second's low 4,
// then the second's high 8 bits.
std::string Packed12p(const std::vector<std::uint16_t>& samples) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    const unsigned a = samples[i], b = samples[i + 1];
    bytes += static_cast<char>(a & 0xFF);
    bytes += static_cast<char>((a >> 8) | ((b & 0x0F) << 4));
    bytes += static_cast<char>(b >> 4);
  }
  return bytes;
}

std::string Words16(const std::vector<std::uint16_t>& samples) {
  std::string bytes;
  for (const std::uint16_t v : samples) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  return bytes;
}

// A colour camera's frames as raw dumps in its Bayer formats: the name states
// the filter, and the summary says so.
TEST(NorrithCtlFind, ABayerFormatNameStatesTheColourFilter) {
  const CtlFolder folder(SensorCamera("  sensor cfa RGGB\n"), LibraryPlacement::Absent);
  const std::string truth = TakeFrames(folder);
  const struct {
    const char* format;
    int shift;  // the 16-bit frames' samples brought to the format's bits
    std::string (*pack)(const std::vector<std::uint16_t>&);
  } formats[] = {{"BayerRG16", 0, Words16}, {"BayerRG12p", 4, Packed12p}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    std::string arguments;
    for (const char* kind : {"dark", "flat"}) {
      arguments += std::string(" --") + kind;
      for (int i = 1; i <= K_FRAMES; ++i) {
        std::string error;
        ReadFrame frame = ReadWhole(OpenFrameFile(folder.File(FrameName(kind, i, "pgm")), nullptr, error), error);
        ASSERT_EQ(frame.error, "");
        for (std::uint16_t& v : frame.samples) v = static_cast<std::uint16_t>(v >> f.shift);
        const std::string name = FrameName(kind, i, f.format);
        std::ofstream(folder.File(name), std::ios::binary) << f.pack(frame.samples);
        arguments += " " + name;
      }
    }
    const CtlResult result = folder.Run("find --raw 320x240:" + std::string(f.format) + arguments + " -o found.txt");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(folder.File("found.txt")), truth);
    EXPECT_THAT(result.err, HasSubstr("frames: 3 dark, 3 flat, 320 x 240"));
    EXPECT_THAT(result.err, HasSubstr("colour filter: RGGB, given by the pixel format " + std::string(f.format)));
  }
}

// Frames and outputs in folders named outside the system code page, through
// the program's own readers (PGM) and the imaging component's (PNG, TIFF).
TEST(NorrithCtlFind, FramesAndOutputsInFoldersOutsideTheSystemCodePage) {
  const std::string german =
      "Pr\xC3\xBC"
      "fung\\\xCE\xA9mega";                                 // Prüfung\Ωmega
  const std::string japanese = "\xE6\xA4\x9C\xE6\x9F\xBB";  // 検査
  const CtlFolder folder(SensorCamera(), LibraryPlacement::Absent);
  const std::string truth = TakeFrames(folder);
  ConvertFrames(folder);
  folder.MakeFolder(german);
  folder.MakeFolder(japanese);
  for (const char* extension : {"pgm", "png", "tif"}) {
    SCOPED_TRACE(extension);
    std::string arguments;
    for (const char* kind : {"dark", "flat"}) {
      arguments += std::string(" --") + kind;
      for (int i = 1; i <= K_FRAMES; ++i) {
        const std::string name = german + "\\" + kind + " 0" + std::to_string(i) + "." + extension;
        folder.WriteTextFile(name, folder.ReadTextFile(FrameName(kind, i, extension)));
        arguments += " \"" + name + "\"";
      }
    }
    const std::string table = japanese + "\\\xE8\xA1\xA8 " + extension + ".txt";  // 表 pgm.txt
    const std::string map = german + "\\map " + extension + ".svg";
    const CtlResult result = folder.Run("find" + arguments + " -o \"" + table + "\" --map \"" + map + "\"");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.ReadTextFile(table), truth);
    EXPECT_EQ(folder.ReadTextFile(map).rfind("<svg", 0), 0u);
  }
  // A missing frame is named in UTF-8.
  const CtlResult missing = folder.Run("find --dark \"" + german + "\\none.pgm\"");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind(german + "\\none.pgm: cannot open it", 0), 0u) << missing.err;

  // Standard output that takes nothing is a failure, -o - included.
  for (const char* output : {"", " -o -"}) {
    const CtlResult refused = folder.Run("find " + FrameArguments("pgm") + output, "", Refusing::Output);
    EXPECT_EQ(refused.status, 7);
    EXPECT_EQ(refused.err, "standard output: cannot be written\n");
  }
  EXPECT_FALSE(folder.Exists("-"));
}

TEST(NorrithCtlFind, TheFoundTableOverwrittenThroughTheDialogIsWhatTheCameraHolds) {
  const CtlFolder folder(SensorCamera());
  const std::string truth = TakeFrames(folder);
  const CtlResult found = folder.Run("find " + FrameArguments("pgm"));
  ASSERT_EQ(found.status, 0) << found.err;
  ASSERT_EQ(found.out, truth);

  NorrithSession session(SensorCamera());
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Enabled(IDC_READ); }));
  ASSERT_TRUE(session.Settle());
  session.SetEditText(found.out);                    // pasted as it stands
  ASSERT_TRUE(session.ClickQuietly(IDC_OVERWRITE));  // an empty camera: no question
  SimDescription description;
  std::string error;
  ASSERT_TRUE(LoadDescriptionFile(session.DescriptionPath(), description, error)) << error;
  ASSERT_NE(description.FindCamera(1), nullptr);
  EXPECT_EQ(description.FindCamera(1)->table, Records(truth));
}

TEST(NorrithCtlFind, WriteGivesTheCameraTheFoundTableAroundItsOwnAndVerifies) {
  const CtlFolder folder(SensorCamera("  defect 300, 7, 1, 1\n"));
  const std::string truth = TakeFrames(folder);
  folder.ClearLog();
  const CtlResult result = folder.Run("find " + FrameArguments("pgm") + " --camera 1 --write");
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<DefectRecord> expected = Records(truth + "300, 7, 1, 1\r\n");
  std::sort(expected.begin(), expected.end(),
            [](const DefectRecord& a, const DefectRecord& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  EXPECT_EQ(Records(result.out), expected);
  EXPECT_EQ(folder.SavedTable(1), expected);
  EXPECT_THAT(result.err, HasSubstr("kept: 1 entries (the room of 1 pixel entry) from camera 1's table"));
  EXPECT_THAT(result.err, testing::EndsWith("Camera 1: the table of " + std::to_string(expected.size()) +
                                            " entries was written and read back equal.\n"));
  const std::vector<LoggedCall> calls = folder.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().function, "Startup");
  EXPECT_EQ(calls.back().function, "Shutdown");
  EXPECT_EQ(OpenHandlesIn(calls), 0);
  EXPECT_FALSE(folder.CallsOf("ReadMemory").empty());
}

TEST(NorrithCtlFind, RefusedFramesAndLimitsAreToldInOneLineAndLeaveTheOutput) {
  const CtlFolder folder(SensorCamera() + CameraBlock(2, "Brimlet BX-2048"));
  TakeFrames(folder);
  // A frame of another size.
  ASSERT_TRUE(WriteGrey16Png(folder.File("small.png"), 16, 8, std::vector<std::uint16_t>(16 * 8, 2000)));
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"missing file", "--dark frames\\dark-001.pgm frames\\nothing.pgm", 2, "frames\\nothing.pgm: cannot open it ("},
      {"frames of different sizes", "--dark frames\\dark-001.pgm small.png", 2,
       "small.png: the frame is 16 x 8, but frames\\dark-001.pgm is 320 x 240\n"},
      {"limits that do not fit", FrameArguments("pgm") + " --limits 320,200,64", 2,
       "frames\\dark-001.pgm: the frame is 320 x 240, but the sensor is 320 x 200\n"},
      {"a camera that does not fit", FrameArguments("pgm") + " --camera 2 --write", 2,
       "frames\\dark-001.pgm: the frame is 320 x 240, but the sensor is 2048 x 1536\n"},
      {"write without a camera", FrameArguments("pgm") + " --write", 1,
       "The option --write needs --camera ID: the camera to write the table to.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteTextFile("found.txt", "old\r\n");
    const CtlResult result = folder.Run("find " + c.arguments + " -o found.txt");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    if (c.status == 2) {
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line";
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadWholeFile(folder.File("found.txt")), "old\r\n");
  }
  EXPECT_TRUE(folder.SavedTable(2).empty());
}

// A 32-bit norrithctl holds its stacks in its own address space, whatever
// memory the machine has: a frame too large for it is refused with both
// figures before anything is held, not left to run out of memory.
TEST(NorrithCtlFind, AFrameTooLargeForA32BitAddressSpaceIsRefusedWithBothFigures) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit program's address space holds what the machine does";
  const CtlFolder folder(SensorCamera());
  {
    // 20000 x 20000 16-bit samples after the header: 800,000,000 bytes, left sparse.
    std::ofstream pgm(folder.File("huge.pgm"), std::ios::binary);
    pgm << "P5\n20000 20000\n65535\n";
    pgm.seekp(800000000 - 1, std::ios::cur);
    pgm.put('\0');
    ASSERT_TRUE(pgm.good());
  }
  const CtlResult result = folder.Run("find --dark huge.pgm -o found.txt");
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_THAT(result.err, testing::StartsWith("huge.pgm: the frame is 20000 x 20000: finding its defects needs "));
  EXPECT_THAT(result.err, testing::EndsWith(" GB are free\n"));
  EXPECT_FALSE(folder.Exists("found.txt"));
}

}  // namespace
