/*
 * Checks how a raw frame's layout is read from text and how headerless bytes are then turned into
 * samples. A layout comes from ParseRawFrameLayout or is filled in by hand, and ReadRaw passes it
 * with the bytes and their count to OpenRawStream and collects the rows. Since raw data describes
 * nothing itself, many cases are about refusal: a text that is no layout, a length that doesn't
 * match it, or a sample with too many bits.
 */
#include "finder/frames/RawReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sstream>

#include "finder/frames/tests/FrameFileTestSupport.h"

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
  // The nines are a marker: no case expects them, so a width still at 9 after a refusal shows that
  // the parser didn't store a half-read layout.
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

// The 'x' may be in either case, but spaces, signs and other separators are refused. A well-formed
// text with bad numbers gets a message of its own: 65536 is out of range and 12 is not a plain bit
// depth. The twenty-digit height is refused as malformed instead. "0x1536x16" means width 0, not a
// hex number.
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
                    LayoutCase{"2048x1536:Mono7", false, {}, "the pixel format is not one of"},
                    LayoutCase{"2048x1536:", false, {}, "the pixel format is not one of"},
                    LayoutCase{"2048:Mono8", false, {}, "is not WIDTHxHEIGHTxBITS or WIDTHxHEIGHT:FORMAT"},
                    LayoutCase{"2048x1536x12", false, {}, "bits must be 8 or 16"},
                    LayoutCase{"2048x1536x32", false, {}, "bits must be 8 or 16"},
                    LayoutCase{"0x1536x16", false, {}, "width and height must be 1 to 65535"},
                    LayoutCase{"65536x1x16", false, {}, "width and height must be 1 to 65535"},
                    LayoutCase{"1x99999999999999999999x16", false, {}, "is not WIDTHxHEIGHTxBITS"}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
      // Test names must be unique and are limited to letters, digits and underscores. The index
      // keeps apart texts that become alike and gives the empty text a name: "2048*1536*16" turns
      // into "7_2048_1536_16".
      std::string name = std::to_string(info.index) + "_";
      // isalnum is undefined for negative values other than EOF, and a plain char may be negative,
      // hence the cast.
      for (const char* c = info.param.text; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// The length is passed separately from the stream, and here it is the true one, so a size refusal
// depends on the layout alone.
ReadFrame ReadRaw(const std::string& bytes, const RawFrameLayout& layout) {
  std::string error;
  auto reader = OpenRawStream(std::make_unique<std::istringstream>(bytes), bytes.size(), layout, error);
  return ReadWhole(std::move(reader), error);
}

TEST(RawReader, ReadsLittleEndianSamples) {
  for (const std::uint32_t bits : {8u, 16u}) {
    const std::uint32_t maxValue = bits == 8 ? 255 : 65535;
    // 7 x 5 samples make 35 bytes at 8 bits and 70 at 16. Pattern varies both bytes, so swapped
    // bytes would show in the comparison.
    const std::vector<std::uint16_t> samples = Pattern(7, 5, maxValue);
    const ReadFrame frame = ReadRaw(SampleBytes(samples, bits / 8, false), {7, 5, bits});
    ASSERT_EQ(frame.error, "") << bits;
    EXPECT_EQ(frame.format.width, 7u);
    EXPECT_EQ(frame.format.height, 5u);
    EXPECT_EQ(frame.format.maxValue, maxValue);
    EXPECT_EQ(frame.samples, samples) << bits;
  }
}

// Camera pixel formats, each against bytes laid out here by hand from the
// published layouts. The odd widths make rows start inside a byte or a pair.
struct PackedCase {
  const char* layout;
  std::vector<unsigned char> bytes;
  std::vector<std::uint16_t> samples;
  std::uint32_t maxValue;
};

class CameraPixelFormat : public testing::TestWithParam<PackedCase> {};

TEST_P(CameraPixelFormat, ReadsHandPackedBytes) {
  const PackedCase& c = GetParam();
  RawFrameLayout layout;
  std::string error;
  ASSERT_TRUE(ParseRawFrameLayout(c.layout, layout, error)) << error;
  // Built from a pair of iterators, the string keeps zero bytes, which several of the packed
  // frames contain.
  const std::string bytes(c.bytes.begin(), c.bytes.end());
  const ReadFrame frame = ReadRaw(bytes, layout);
  ASSERT_EQ(frame.error, "") << c.layout;
  EXPECT_EQ(frame.format.maxValue, c.maxValue);
  EXPECT_EQ(frame.samples, c.samples) << c.layout;
  // One byte more or less is refused: the size is exact.
  for (const std::string& wrong : {bytes + '\0', bytes.substr(0, bytes.size() - 1)}) {
    // Both wrong sizes matter for packed formats, where the needed length is rounded up: three
    // Mono10p pixels are 30 bits, so 4 bytes are right and 3 or 5 are not.
    const std::string refusal = ReadRaw(wrong, layout).error;
    EXPECT_THAT(refusal, HasSubstr("the file has " + std::to_string(wrong.size()) + " bytes, but a raw "));
    // Taking the name from the parsed layout lets this hold however the parser spells a text such
    // as "3x1:mono10P".
    EXPECT_THAT(refusal, HasSubstr(":" + layout.name + " frame has " + std::to_string(bytes.size())));
  }
}

// "p" and "Packed" place the bits differently. In Mono12p, BC 3A 12 gives 0xABC (BC, then the low
// half of 3A on top) and 0x123 (the high half 3 below 12). Packed formats keep the high bits in
// the outer bytes: BD 21 69 is 0xBD1 and 0x692 at 12 bits, but 0x2F5 and 0x1A6 at 10 bits, where
// the middle byte adds two bits to each pixel. Pairs run on across row ends, as the 1x3 case
// shows.
INSTANTIATE_TEST_SUITE_P(
    Raw, CameraPixelFormat,
    testing::Values(
        PackedCase{"3x1:Mono8", {0x00, 0x7F, 0xFF}, {0, 127, 255}, 255},
        // Little-endian words, the value in the low bits.
        PackedCase{"2x1:Mono10", {0xF5, 0x02, 0xFF, 0x03}, {0x2F5, 0x3FF}, 1023},
        PackedCase{"2x1:Mono12", {0xBC, 0x0A, 0x23, 0x01}, {0xABC, 0x123}, 4095},
        PackedCase{"2x1:Mono14", {0xFF, 0x3F, 0x01, 0x20}, {0x3FFF, 0x2001}, 16383},
        PackedCase{"2x1:Mono16", {0x34, 0x12, 0xFF, 0xFF}, {0x1234, 0xFFFF}, 65535},
        // One stream, least significant bit first: p0 = bits 0-9, p1 = bits 10-19, ...
        // 0x2F5 0x1A6 0x3FF 0x001: F5 | 10 + 100110<<2 = 9A | 0110 + 1111<<4 = F6 | 111111 + 01<<6 = 7F | 00
        PackedCase{"2x2:Mono10p", {0xF5, 0x9A, 0xF6, 0x7F, 0x00}, {0x2F5, 0x1A6, 0x3FF, 0x001}, 1023},
        // Three 10-bit pixels: 30 bits in 4 bytes.
        PackedCase{"3x1:mono10P", {0xF5, 0x9A, 0xF6, 0x3F}, {0x2F5, 0x1A6, 0x3FF}, 1023},
        // 12 bits: byte0 = p0[7:0], byte1 = p0[11:8] | p1[3:0] << 4, byte2 = p1[11:4]; row 1 starts at bit 36.
        PackedCase{"3x2:Mono12p",
                   {0xBC, 0x3A, 0x12, 0x56, 0x94, 0x78, 0xED, 0x1F, 0x00},
                   {0xABC, 0x123, 0x456, 0x789, 0xFED, 0x001},
                   4095},
        // Two in three: byte0 = p0[11:4], byte1 = p0[3:0] | p1[3:0] << 4, byte2 = p1[11:4]; row 1 starts mid-pair.
        PackedCase{"3x2:Mono12Packed",
                   {0xAB, 0x3C, 0x12, 0x45, 0x96, 0x78, 0xFE, 0x1D, 0x00},
                   {0xABC, 0x123, 0x456, 0x789, 0xFED, 0x001},
                   4095},
        // A lone last pixel: its two bytes only.
        PackedCase{"3x1:Mono12Packed", {0xAB, 0x3C, 0x12, 0x45, 0x06}, {0xABC, 0x123, 0x456}, 4095},
        // 10 bits: byte0 = p0[9:2], byte1 = p0[1:0] | p1[1:0] << 4, byte2 = p1[9:2].
        PackedCase{"2x1:Mono10Packed", {0xBD, 0x21, 0x69}, {0x2F5, 0x1A6}, 1023},
        PackedCase{"1x3:Mono10Packed", {0xBD, 0x21, 0x69, 0xFF, 0x03}, {0x2F5, 0x1A6, 0x3FF}, 1023},
        PackedCase{"2x1:BayerGR12Packed", {0xBD, 0x21, 0x69}, {0xBD1, 0x692}, 4095},
        PackedCase{"2x1:BayerBG12p", {0xBC, 0x3A, 0x12}, {0xABC, 0x123}, 4095},
        PackedCase{"2x1:BayerRG16", {0x34, 0x12, 0xFF, 0xFF}, {0x1234, 0xFFFF}, 65535}),
    [](const testing::TestParamInfo<PackedCase>& info) {
      // The same naming as for the layout texts; the colon becomes an underscore, as in
      // "10_2x1_Mono10Packed".
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.layout; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(RawReader, BayerNamesStateTheColourFilter) {
  struct Case {
    const char* text;
    std::optional<ColourFilter> filter;
  };
  // The two letters are the first two pixels of the top row, and the row below follows from them:
  // GR gives GRBG. Letter case, bit depth and packing don't affect the filter. Mono formats and
  // plain bit depths must leave it unset, not give it some default.
  for (const Case& c : {Case{"4x4:BayerRG8", ColourFilter::RGGB}, Case{"4x4:BayerGR10p", ColourFilter::GRBG},
                        Case{"4x4:BayerGB12Packed", ColourFilter::GBRG}, Case{"4x4:bayerbg14", ColourFilter::BGGR},
                        Case{"4x4:Mono12", std::nullopt}, Case{"4x4x16", std::nullopt}}) {
    RawFrameLayout layout;
    std::string error;
    ASSERT_TRUE(ParseRawFrameLayout(c.text, layout, error)) << c.text << ": " << error;
    EXPECT_EQ(layout.filter, c.filter) << c.text;
  }
}

TEST(RawReader, WordsBeyondTheFormatsBitsAreRefused) {
  RawFrameLayout layout;
  std::string error;
  // Mono12 stores each pixel in a two-byte word, so 2 x 2 pixels match the 8 bytes below and the
  // size check can't hide the fault under test.
  ASSERT_TRUE(ParseRawFrameLayout("2x2:Mono12", layout, error));
  // Row 1, column 1 holds 0x1000: a 16-bit sample, not a 12-bit one.
  const std::string bytes{'\x01', '\x00', '\xFF', '\x0F', '\x02', '\x00', '\x00', '\x10'};
  // The words are 1, 4095, 2 and 4096. 4095 is the largest 12-bit value and passes; 4096 needs a
  // thirteenth bit. Masking the high bits off would turn it silently into 0.
  EXPECT_EQ(ReadRaw(bytes, layout).error, "row 1, column 1 holds 4096, beyond Mono12's 12 bits");
}

TEST(RawReader, SizeMustMatchExactly) {
  struct Case {
    std::size_t bytes;
    RawFrameLayout layout;
    const char* message;
  };
  // The last two layouts are built by hand, past the parser's checks, so opening must check them
  // again. For 0x2x8 the expected size is 0 and the data is empty: the sizes agree, and just the
  // check of the layout itself can refuse it.
  for (const Case& c : {Case{11, {3, 2, 16}, "the file has 11 bytes, but a raw 3x2x16 frame has 12"},
                        Case{13, {3, 2, 16}, "the file has 13 bytes, but a raw 3x2x16 frame has 12"},
                        Case{12, {3, 2, 8}, "the file has 12 bytes, but a raw 3x2x8 frame has 6"},
                        Case{0, {3, 2, 8}, "the file has 0 bytes"}, Case{12, {3, 2, 12}, "invalid raw layout 3x2x12"},
                        Case{0, {0, 2, 8}, "invalid raw layout 0x2x8"}}) {
    const ReadFrame frame = ReadRaw(std::string(c.bytes, '\0'), c.layout);
    EXPECT_THAT(frame.error, HasSubstr(c.message));
    // A wrong size must be found before the first row is read, so no samples may have been
    // collected.
    EXPECT_TRUE(frame.samples.empty());
  }
}

}  // namespace
