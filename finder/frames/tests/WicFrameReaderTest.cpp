// Frame files through WIC under Wine, each checked against the same image
// read as PGM by our own reader. The image files are made by
// data/make-frames.sh with ImageMagick.
#include "finder/frames/FrameFile.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "finder/frames/tests/FrameFileTestSupport.h"

namespace {

using testing::HasSubstr;

// The data folder is copied beside the test program.
std::string DataFile(const std::string& name) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.resize(folder.find_last_of("\\/") + 1);
  return folder + "frame-data\\" + name;
}

ReadFrame Open(const std::string& path) {
  std::string error;
  auto reader = OpenFrameFile(path, nullptr, error);
  return ReadWhole(std::move(reader), error);
}

struct WicCase {
  const char* file;
  const char* reference;  // the PGM it was made from
  std::uint32_t maxValue;
  int tolerance;              // largest difference from the reference
  bool mayBeRefused = false;  // a decoder may not know the layout (Wine: 16-bit grey with alpha in TIFF)
};

class WicFrames : public testing::TestWithParam<WicCase> {};

TEST_P(WicFrames, ReadAsTheSameImageAsPgm) {
  const WicCase& c = GetParam();
  const ReadFrame reference = Open(DataFile(c.reference));
  ASSERT_EQ(reference.error, "");
  const ReadFrame frame = Open(DataFile(c.file));
  if (c.mayBeRefused && !frame.error.empty()) {
    // Refused whole, naming why, rather than read at fewer bits.
    EXPECT_THAT(frame.error, HasSubstr("unsupported format: its pixel format cannot be decoded here")) << c.file;
    return;
  }
  ASSERT_EQ(frame.error, "") << c.file;
  EXPECT_EQ(frame.format.width, 37u);
  EXPECT_EQ(frame.format.height, 23u);
  EXPECT_EQ(frame.format.maxValue, c.maxValue);
  ASSERT_EQ(frame.samples.size(), reference.samples.size());
  int largest = 0;
  for (std::size_t i = 0; i < frame.samples.size(); ++i)
    largest = std::max(largest, std::abs(int{frame.samples[i]} - int{reference.samples[i]}));
  EXPECT_LE(largest, c.tolerance) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, WicFrames,
    testing::Values(WicCase{"grey16.png", "grey16.pgm", 65535, 0}, WicCase{"grey16-none.tif", "grey16.pgm", 65535, 0},
                    WicCase{"grey16-lzw.tif", "grey16.pgm", 65535, 0},
                    WicCase{"grey16-deflate.tif", "grey16.pgm", 65535, 0},
                    WicCase{"grey16-msb.tif", "grey16.pgm", 65535, 0}, WicCase{"grey8.png", "grey8.pgm", 255, 0},
                    WicCase{"grey8-none.tif", "grey8.pgm", 255, 0}, WicCase{"grey8-lzw.tif", "grey8.pgm", 255, 0},
                    WicCase{"grey8-deflate.tif", "grey8.pgm", 255, 0},
                    // Colour and palette images of 8 bits a channel are read
                    // as 8-bit grey; deeper ones and grey with alpha at 16
                    // bits. Grey stays exact.
                    WicCase{"rgb24.bmp", "grey8.pgm", 255, 0}, WicCase{"palette8.bmp", "grey8.pgm", 255, 0},
                    WicCase{"rgb48.png", "grey16.pgm", 65535, 0}, WicCase{"rgb48.tif", "grey16.pgm", 65535, 0},
                    WicCase{"rgba64.png", "grey16.pgm", 65535, 0}, WicCase{"rgba64.tif", "grey16.pgm", 65535, 0},
                    WicCase{"greyalpha16.png", "grey16.pgm", 65535, 0},
                    WicCase{"greyalpha16.tif", "grey16.pgm", 65535, 0, true}),
    [](const testing::TestParamInfo<WicCase>& info) {
      std::string name = info.param.file;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A picture whose colours differ is no sensor data, at 8 or 16 bits a
// channel and with alpha: refused by what it is; the grey pattern in the
// green channel does not make it readable. A JPEG is refused before WIC.
TEST(WicFrameFile, RefusesColourPicturesAndJpeg) {
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : {Case{"rgb8-colour.png",
                             "unsupported format: a colour image (24-bit BGR pixels whose red, green and blue "
                             "differ), not raw sensor data; save the camera's raw (Mono or Bayer) data"},
                        Case{"rgb48-colour.tif", "a colour image (48-bit RGB pixels whose red, green and blue differ)"},
                        Case{"rgba32-colour.png", "a colour image (32-bit "},
                        Case{"grey8.jpg", "unsupported format: JPEG is lossy (it moves and smears pixels)"}}) {
    const ReadFrame frame = Open(DataFile(c.file));
    EXPECT_THAT(frame.error, HasSubstr(c.message)) << c.file;
    EXPECT_THAT(frame.error, HasSubstr("save the camera's raw (Mono or Bayer) data")) << c.file;
    EXPECT_TRUE(frame.samples.empty()) << c.file;
  }
}

// Every page of a file, read through NextFrame.
struct ReadStack {
  std::vector<ReadFrame> pages;
  std::string error;
};

ReadStack OpenStack(const std::string& path) {
  std::string error;
  std::unique_ptr<FrameReader> reader = OpenFrameFile(path, nullptr, error);
  ReadStack stack;
  if (!reader) {
    stack.error = error;
    return stack;
  }
  do {
    ReadFrame page;
    page.format = reader->Format();
    std::vector<std::uint16_t> row(page.format.width);
    for (std::uint32_t y = 0; y < page.format.height; ++y) {
      if (!reader->ReadRow(row.data())) {
        stack.error = reader->Error();
        return stack;
      }
      page.samples.insert(page.samples.end(), row.begin(), row.end());
    }
    stack.pages.push_back(page);
  } while (reader->NextFrame());
  stack.error = reader->Error();
  return stack;
}

TEST(WicFrameFile, ReadsTheTiffPagesAsAStack) {
  const ReadStack stack = OpenStack(DataFile("stack3.tif"));
  ASSERT_EQ(stack.error, "");
  ASSERT_EQ(stack.pages.size(), 3u);
  for (std::size_t page = 0; page < 3; ++page) {
    const ReadFrame reference = Open(DataFile("page" + std::to_string(page + 1) + ".pgm"));
    ASSERT_EQ(reference.error, "");
    EXPECT_EQ(stack.pages[page].format.maxValue, 65535u);
    EXPECT_EQ(stack.pages[page].samples, reference.samples) << "page " << page + 1;
  }
  const ReadStack two = OpenStack(DataFile("two-pages.tif"));
  EXPECT_EQ(two.error, "");
  EXPECT_EQ(two.pages.size(), 2u);
}

TEST(WicFrameFile, RefusesAPageUnlikeTheFirst) {
  struct Case {
    const char* file;
    const char* message;
  };
  for (const Case& c : {Case{"stack-size.tif", "page 2 is 36 x 23, but page 1 is 37 x 23"},
                        Case{"stack-depth.tif", "page 2 holds 8-bit grey pixels, but page 1 holds 16-bit grey"}}) {
    const ReadStack stack = OpenStack(DataFile(c.file));
    EXPECT_EQ(stack.error, c.message) << c.file;
    EXPECT_EQ(stack.pages.size(), 1u) << c.file;
  }
}

TEST(WicFrameFile, RefusesWhatItCannotDecode) {
  const std::string folder = DataFile("");
  std::ifstream png(DataFile("grey16.png"), std::ios::binary);
  std::ostringstream bytes;
  bytes << png.rdbuf();
  const std::string half = bytes.str().substr(0, bytes.str().size() / 2);
  const std::string truncated = DataFile("truncated.png");
  std::ofstream(truncated, std::ios::binary) << half;
  const std::string broken = DataFile("broken.tif");
  std::ofstream(broken, std::ios::binary) << std::string("II*\0\x08\0\0\0garbage", 15);

  struct Case {
    std::string path;
    const char* message;
  };
  for (const Case& c : {Case{truncated, "cannot be decoded"}, Case{broken, "cannot be decoded"}}) {
    const ReadFrame frame = Open(c.path);
    EXPECT_THAT(frame.error, HasSubstr(c.message)) << c.path;
  }
  DeleteFileA(truncated.c_str());
  DeleteFileA(broken.c_str());
}

}  // namespace
