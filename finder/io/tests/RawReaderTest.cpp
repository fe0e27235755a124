/*
 * Checks the layout parser on accepted and refused texts, then the reader on byte strings held in
 * memory. The parser cases are a table run through one parameterized test. The reader tests go
 * through ReadRaw, which opens a stream and collects the whole frame or the error, so faults of
 * opening and of reading are checked in the same way.
 */
#include "finder/io/RawReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "finder/io/tests/FrameFileTestSupport.h"

namespace {

using testing::HasSubstr;

struct LayoutCase {
  const char* text;
  bool accepted;
  RawFrameLayout layout;  // when accepted
  const char* message;    // when refused
};

class RawLayoutText : public testing::TestWithParam<LayoutCase> {};

TEST_P(RawLayoutText, IsReadOrRefused) {
  const LayoutCase& c = GetParam();
  // The nines match no accepted width in the table, so a width still at 9 shows that a refusal
  // wrote nothing.
  RawFrameLayout layout{9, 9, 9};
  std::string error;
  ASSERT_EQ(ParseRawFrameLayout(c.text, layout, error), c.accepted) << c.text;
  if (c.accepted) {
    EXPECT_EQ(layout.width, c.layout.width);
    EXPECT_EQ(layout.height, c.layout.height);
    EXPECT_EQ(layout.bits, c.layout.bits);
  } else {
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_EQ(layout.width, 9u) << "a refused text leaves the layout alone";
  }
}

// The two kinds of refusal meet at the number's size: 65536 fits a 32-bit field and gets the range
// message, while the twenty nines do not fit and get the format message.
INSTANTIATE_TEST_SUITE_P(
    Raw, RawLayoutText,
    testing::Values(LayoutCase{"2048x1536x16", true, {2048, 1536, 16}, ""},
                    LayoutCase{"5472X3648X8", true, {5472, 3648, 8}, ""},
                    LayoutCase{"65535x1x8", true, {65535, 1, 8}, ""},
                    LayoutCase{"2048x1536", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"2048x1536x16x1", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{" 2048x1536x16", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"2048x1536x16 ", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"2048*1536*16", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"x1536x16", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"-1x1x8", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"", false, {}, "is not WIDTHxHEIGHTxBITS"},
                    LayoutCase{"2048x1536x12", false, {}, "bits must be 8 or 16"},
                    LayoutCase{"2048x1536x32", false, {}, "bits must be 8 or 16"},
                    LayoutCase{"0x1536x16", false, {}, "width and height must be 1 to 65535"},
                    LayoutCase{"65536x1x16", false, {}, "width and height must be 1 to 65535"},
                    LayoutCase{"1x99999999999999999999x16", false, {}, "is not WIDTHxHEIGHTxBITS"}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
      // The index keeps the names distinct and gives the empty text a name, "10_"; other
      // characters than letters and digits become underscores, as GoogleTest's names require.
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

ReadFrame ReadRaw(const std::string& bytes, const RawFrameLayout& layout) {
  std::string error;
  // The count passed is the string's real length, so a test sets a size mismatch through the
  // string alone.
  auto reader = OpenRawStream(std::make_unique<std::istringstream>(bytes), bytes.size(), layout, error);
  return ReadWhole(std::move(reader), error);
}

TEST(RawReader, ReadsLittleEndianSamples) {
  for (const std::uint32_t bits : {8u, 16u}) {
    const std::uint32_t maxValue = bits == 8 ? 255 : 65535;
    // The sides differ, so a swap of width and height would show.
    const std::vector<std::uint16_t> samples = Pattern(7, 5, maxValue);
    const ReadFrame frame = ReadRaw(SampleBytes(samples, bits / 8, false), {7, 5, bits});
    ASSERT_EQ(frame.error, "") << bits;
    EXPECT_EQ(frame.format.width, 7u);
    EXPECT_EQ(frame.format.height, 5u);
    EXPECT_EQ(frame.format.maxValue, maxValue);
    EXPECT_EQ(frame.samples, samples) << bits;
  }
}

TEST(RawReader, SizeMustMatchExactly) {
  struct Case {
    std::size_t bytes;
    RawFrameLayout layout;
    const char* message;
  };
  // The sizes lie one byte either side of the right one, then fit another bit depth. In the last
  // case 0x2x8 comes to 0 bytes and so does the input: only the layout check, which runs before
  // the size check, can refuse it.
  for (const Case& c : {Case{11, {3, 2, 16}, "the file has 11 bytes, but a raw 3x2x16 frame has 12"},
                        Case{13, {3, 2, 16}, "the file has 13 bytes, but a raw 3x2x16 frame has 12"},
                        Case{12, {3, 2, 8}, "the file has 12 bytes, but a raw 3x2x8 frame has 6"},
                        Case{0, {3, 2, 8}, "the file has 0 bytes"},
                        Case{12, {3, 2, 12}, "invalid raw layout 3x2x12"},
                        Case{0, {0, 2, 8}, "invalid raw layout 0x2x8"}}) {
    const ReadFrame frame = ReadRaw(std::string(c.bytes, '\0'), c.layout);
    EXPECT_THAT(frame.error, HasSubstr(c.message));
    EXPECT_TRUE(frame.samples.empty());
  }
}

}  // namespace
