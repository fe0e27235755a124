/*
 * Exercises opening a frame file by its path and writing one as PGM. Tests put bytes into a
 * scratch folder and call Open, which passes the reader to ReadWhole, then compare the collected
 * samples or the error text. The writer tests go the other way, in the order Open, WriteRow,
 * Close, and one reads the result back. Expected bytes come from Pattern and SampleBytes, so a
 * byte-order mistake shared by reader and writer would still show.
 */
#include "finder/frames/FrameFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "finder/frames/PgmWriter.h"
#include "finder/frames/tests/FrameFileTestSupport.h"
#include "sim/tests/SimTestSupport.h"

namespace {

using testing::HasSubstr;

class FrameFile : public testing::Test {
 protected:
  // With raw null the content picks the reader; a layout forces a raw read. When no reader comes
  // back, ReadWhole copies error into the result, so opening and row faults are checked through
  // one field.
  ReadFrame Open(const std::string& path, const RawFrameLayout* raw = nullptr) {
    std::string error;
    auto reader = OpenFrameFile(path, raw, error);
    return ReadWhole(std::move(reader), error);
  }

  ScratchFolder folder_;
};

TEST_F(FrameFile, PicksPgmByContentAndRawByRequest) {
  const std::vector<std::uint16_t> samples = Pattern(6, 4, 65535);
  const std::string pgm = folder_.File("frame.dat");  // the name's ending does not matter
  WriteFile(pgm, "P5\n6 4\n65535\n" + SampleBytes(samples, 2, true));
  const ReadFrame byContent = Open(pgm);
  ASSERT_EQ(byContent.error, "");
  EXPECT_EQ(byContent.samples, samples);

  // The same bytes as a raw dump: the header is data, so the size decides.
  const std::string raw = folder_.File("frame.pgm");
  // Raw samples go low byte first with no header: 6 x 4 x 2 = 48 bytes. The layout passed below
  // makes them raw despite the .pgm name.
  WriteFile(raw, SampleBytes(samples, 2, false));
  const RawFrameLayout layout{6, 4, 16};
  const ReadFrame asRaw = Open(raw, &layout);
  ASSERT_EQ(asRaw.error, "");
  EXPECT_EQ(asRaw.samples, samples);
  // Five rows would need 6 x 5 x 2 = 60 bytes, so the length alone exposes the wrong height.
  const RawFrameLayout wrong{6, 5, 16};
  EXPECT_THAT(Open(raw, &wrong).error, HasSubstr("the file has 48 bytes, but a raw 6x5x16 frame has 60"));
}

TEST_F(FrameFile, RefusesWhatItCannotRead) {
  WriteFile(folder_.File("empty"), "");
  WriteFile(folder_.File("text.txt"), "10, 20, 1, 1\r\n");
  // P6 shares its first letter with PGM, and the refusal expected is the PGM one, not the list of
  // formats that plain text gets.
  WriteFile(folder_.File("colour.ppm"), "P6 1 1 255\n\1\2\3");
  WriteFile(folder_.File("frame.jpg"), "\xFF\xD8\xFF\xE0\0\x10JFIF\0");
  struct Case {
    std::string path;
    const char* message;
  };
  std::vector<Case> cases = {{folder_.File("missing.pgm"), "cannot open it"},
                             {folder_.File(""), "it is a folder, not a file"},
                             {folder_.File("empty"), "the file is empty"},
                             {folder_.File("text.txt"), "unsupported format: not PGM, TIFF, PNG or BMP"},
                             {folder_.File("colour.ppm"), "not a binary PGM file"},
                             // Lossy on every system: refused by its name, whatever could decode it.
                             {folder_.File("frame.jpg"),
                              "unsupported format: JPEG is lossy (it moves and smears "
                              "pixels), not raw sensor data; save the camera's raw (Mono "
                              "or Bayer) data"}};
#ifndef _WIN32
  // Elsewhere the image formats are recognized and refused by name.
  WriteFile(folder_.File("a.png"), "\x89PNG\r\n\x1a\n....");
  // The explicit length keeps the NUL after "II*"; a string made from the bare literal would end
  // there.
  WriteFile(folder_.File("a.tif"), std::string("II*\0....", 8));
  WriteFile(folder_.File("a.bmp"), "BM......");
  cases.push_back({folder_.File("a.png"), "unsupported format: PNG frames are read only on Windows"});
  cases.push_back({folder_.File("a.tif"), "unsupported format: TIFF frames are read only on Windows"});
  cases.push_back({folder_.File("a.bmp"), "unsupported format: BMP frames are read only on Windows"});
#endif
  for (const Case& c : cases) EXPECT_THAT(Open(c.path).error, HasSubstr(c.message)) << c.path;
}

TEST_F(FrameFile, WriterOutputIsTheStandardFormAndReadsBack) {
  // The 36 samples take 36 bytes at maxval 255, but 72 at 4095 as well as at 65535, since anything
  // above 255 needs two bytes.
  for (const std::uint32_t maxValue : {255u, 4095u, 65535u}) {
    const FrameFormat format{9, 4, maxValue};
    const std::vector<std::uint16_t> samples = Pattern(9, 4, maxValue);
    const std::string path = folder_.File("written.pgm");
    PgmWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, format, error)) << error;
    for (std::uint32_t y = 0; y < 4; ++y) ASSERT_TRUE(writer.WriteRow(samples.data() + 9 * y, error)) << error;
    ASSERT_TRUE(writer.Close(error)) << error;
    EXPECT_EQ(ReadFile(path),
              "P5\n9 4\n" + std::to_string(maxValue) + "\n" + SampleBytes(samples, maxValue > 255 ? 2 : 1, true));
    const ReadFrame frame = Open(path);
    ASSERT_EQ(frame.error, "");
    EXPECT_EQ(frame.samples, samples);
  }
}

TEST_F(FrameFile, WriterRefusesBadFramesAndShortFiles) {
  std::string error;
  PgmWriter tooLarge;
  EXPECT_FALSE(tooLarge.Open(folder_.File("a.pgm"), {2, 2, 65536}, error));
  EXPECT_THAT(error, HasSubstr("maxval 65536"));
  PgmWriter noFolder;
  EXPECT_FALSE(noFolder.Open(folder_.File("missing/a.pgm"), {2, 2, 255}, error));
  EXPECT_THAT(error, HasSubstr("cannot create it"));

  PgmWriter writer;
  ASSERT_TRUE(writer.Open(folder_.File("b.pgm"), {2, 2, 255}, error));
  // 256 is one above the maxval. The refused row must not count as written: after the good row,
  // Close still finds 1 of 2.
  const std::uint16_t over[2] = {1, 256};
  EXPECT_FALSE(writer.WriteRow(over, error));
  EXPECT_THAT(error, HasSubstr("sample 256 is above maxval 255"));
  const std::uint16_t good[2] = {1, 255};
  ASSERT_TRUE(writer.WriteRow(good, error));
  EXPECT_FALSE(writer.Close(error));
  EXPECT_THAT(error, HasSubstr("only 1 of 2 rows were written"));
}

}  // namespace
