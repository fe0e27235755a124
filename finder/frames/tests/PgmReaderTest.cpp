/*
 * Feeds PGM files held in strings to the stream reader and checks the samples or the fault that
 * comes back. ReadPgm opens a string and reads it to the end or to the first fault, and two
 * parameterized suites run it over tables of good and bad files. The remaining tests call
 * OpenPgmStream themselves where it matters whether the fault comes at opening or at a row, or
 * what further ReadRow calls do after a failure.
 */
#include "finder/frames/PgmReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "finder/frames/tests/FrameFileTestSupport.h"

namespace {

using testing::HasSubstr;

// An opening fault and a row fault both end up in the result's error, so callers can't tell from
// it at which stage the file was refused.
ReadFrame ReadPgm(const std::string& bytes) {
  std::string error;
  auto reader = OpenPgmStream(std::make_unique<std::istringstream>(bytes), error);
  return ReadWhole(std::move(reader), error);
}

struct GoodCase {
  const char* name;
  std::string header;
  std::uint32_t width, height, maxValue;
};

class PgmGood : public testing::TestWithParam<GoodCase> {};

TEST_P(PgmGood, ReadsHeaderAndSamples) {
  const GoodCase& c = GetParam();
  // Pattern takes its values modulo maxValue + 1, so no sample breaks the limit: at maxval 1 the
  // six samples are 0, 1, 0, 1, 0, 1.
  const std::vector<std::uint16_t> samples = Pattern(c.width, c.height, c.maxValue);
  const ReadFrame frame = ReadPgm(c.header + SampleBytes(samples, c.maxValue > 255 ? 2 : 1, true));
  ASSERT_EQ(frame.error, "");
  EXPECT_EQ(frame.format.width, c.width);
  EXPECT_EQ(frame.format.height, c.height);
  EXPECT_EQ(frame.format.maxValue, c.maxValue);
  EXPECT_EQ(frame.samples, samples);
}

// These headers mark the edges of the syntax. A comment may follow "P5" directly and may end in a
// bare return, and a tab or return serves as the separator before the data. Leading zeros don't
// mean octal: 0255 is 255, not 173.
INSTANTIATE_TEST_SUITE_P(
    Pgm, PgmGood,
    testing::Values(GoodCase{"Bits8", "P5\n5 3\n255\n", 5, 3, 255}, GoodCase{"Bits16", "P5\n5 3\n65535\n", 5, 3, 65535},
                    GoodCase{"Bits12", "P5 7 4 4095\n", 7, 4, 4095},
                    // 256 is the first maxval with two bytes per sample.
                    GoodCase{"Maxval256TakesTwoBytes", "P5 4 2 256\n", 4, 2, 256},
                    GoodCase{"Maxval1", "P5 6 1 1\n", 6, 1, 1}, GoodCase{"OneColumn", "P5 1 9 255\n", 1, 9, 255},
                    GoodCase{"Comments", "P5# signature\n# made by hand\n5 #width\n3\n# maxval next\n255\n", 5, 3, 255},
                    GoodCase{"CommentEndingInReturn", "P5 #note\r5 3 255\r", 5, 3, 255},
                    GoodCase{"TabsAndBlankLines", "P5\t\n\n5\t3\r\n65535\t", 5, 3, 65535},
                    GoodCase{"LeadingZeros", "P5 005 03 0255\n", 5, 3, 255}),
    [](const testing::TestParamInfo<GoodCase>& info) { return info.param.name; });

// After the one separator, bytes that look like white space or '#' are data.
TEST(PgmReader, DataStartingWithSpaceOrHashIsData) {
  // The three data bytes must come back as 32, 35 and 10. A reader that skipped white space or a
  // comment here would lose samples and run short.
  const ReadFrame frame = ReadPgm(std::string("P5 3 1 255\n") + " #\n");
  ASSERT_EQ(frame.error, "");
  EXPECT_EQ(frame.samples, (std::vector<std::uint16_t>{' ', '#', '\n'}));
}

struct BadCase {
  const char* name;
  std::string bytes;
  const char* message;
};

class PgmBad : public testing::TestWithParam<BadCase> {};

TEST_P(PgmBad, IsRefusedWithItsFault) {
  const ReadFrame frame = ReadPgm(GetParam().bytes);
  EXPECT_THAT(frame.error, HasSubstr(GetParam().message));
}

// A number of any length must be refused by range rather than wrap round: the huge height doesn't
// fit 64 bits. Signs and hex prefixes are not digits. A '#' can't stand in for the white space
// after the maxval, because from there on bytes are data.
INSTANTIATE_TEST_SUITE_P(
    Header, PgmBad,
    testing::Values(BadCase{"Empty", "", "not a binary PGM file"},
                    BadCase{"Colour", "P6 2 2 255\n", "not a binary PGM file"},
                    BadCase{"Plain", "P2 2 2 255\n1 2 3 4\n", "plain (text) PGM is not read"},
                    BadCase{"Png", "\x89PNG\r\n\x1a\n", "not a binary PGM file"},
                    BadCase{"SignatureRunsOn", "P52 2 255\n", "no white space after \"P5\""},
                    BadCase{"WidthZero", "P5 0 2 255\n", "the width is 0"},
                    BadCase{"HeightZero", "P5 2 0 255\n", "the height is 0"},
                    BadCase{"MaxvalZero", "P5 2 2 0\n", "the maxval is 0"},
                    BadCase{"WidthTooLarge", "P5 65536 2 255\n", "the width is above 65535"},
                    BadCase{"HeightHuge", "P5 2 99999999999999999999999 255\n", "the height is above 65535"},
                    BadCase{"Maxval65536", "P5 2 2 65536\n", "the maxval is above 65535"},
                    BadCase{"NegativeWidth", "P5 -2 2 255\n", "the width is not a decimal number"},
                    BadCase{"PlusSign", "P5 2 +2 255\n", "the height is not a decimal number"},
                    BadCase{"LettersAfterDigits", "P5 2x 2 255\n", "the width is not a decimal number"},
                    BadCase{"HexMaxval", "P5 2 2 0xff\n", "the maxval is not a decimal number"},
                    BadCase{"EndsBeforeHeight", "P5 2", "ends before the height"},
                    BadCase{"EndsInComment", "P5 2 2 # no maxval", "ends before the maxval"},
                    BadCase{"NoSeparatorAfterMaxval", "P5 2 2 255", "followed by one white space"},
                    BadCase{"CommentRightAfterMaxval", "P5 2 2 255#c\n\1\2\3\4", "followed by one white space"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// Rows and columns count from 0. Truncated8 needs 3 x 2 = 6 bytes and has 5, so row 0 is whole and
// row 1 is cut. In the two sample cases the first value equals the maxval and passes (100, 1000);
// the next is one above it.
INSTANTIATE_TEST_SUITE_P(
    Data, PgmBad,
    testing::Values(BadCase{"Truncated8", "P5 3 2 255\n" + std::string(5, 'a'), "the data ends in row 1 of 2"},
                    BadCase{"Truncated16", "P5 3 2 1000\n" + std::string(11, '\0'), "the data ends in row 1 of 2"},
                    BadCase{"NoData", "P5 3 2 255\n", "the data ends in row 0 of 2"},
                    BadCase{"SampleAboveMaxval", "P5 3 1 100\n" + std::string("\x64\x65\x00", 3),
                            "sample 101 at x 1, y 0 is above maxval 100"},
                    BadCase{"SampleAboveMaxval16", "P5 2 1 1000\n" + std::string("\x03\xE8\x03\xE9", 4),
                            "sample 1001 at x 1, y 0 is above maxval 1000"},
                    BadCase{"TrailingByte", "P5 2 2 255\n" + std::string(5, 'a'), "data continues after the last row"},
                    // Sixteen-bit data under an 8-bit maxval is twice as long as the header says.
                    BadCase{"WrongDepth", "P5 2 2 255\n" + std::string(8, '\0'), "data continues after the last row"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// A header's size is believed only when the file's length backs it: a
// 20-byte file claiming 65535 x 65535 is refused before any row is sized.
TEST(PgmReader, ClaimedSizeIsCheckedAgainstTheLengthAtOpening) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // 65535 x 65535 is 4294836225, which just fits 32 bits; two bytes per sample double it to
  // 8589672450, which doesn't, so the size needs 64-bit arithmetic. The smaller cases miss by one
  // byte either way.
  for (const Case& c :
       {Case{"P5 65535 65535 65535\n", "(8589672450 bytes), but 0 follow it"},
        Case{"P5 65535 65535 255\n\1\2", "(4294836225 bytes), but 2 follow it"},
        Case{"P5 4 2 65535\n" + std::string(15, '\0'), "(16 bytes), but 15 follow it: the data ends in row 1"},
        Case{"P5 4 2 255\n" + std::string(9, '\0'), "(8 bytes), but 9 follow it"}}) {
    std::string error;
    // A null reader proves the refusal came at opening; ReadPgm would hide that.
    EXPECT_EQ(OpenPgmStream(std::make_unique<std::istringstream>(c.bytes), error), nullptr) << c.bytes;
    EXPECT_THAT(error, HasSubstr(c.message));
  }
}

TEST(PgmReader, FaultStaysAndRowsDoNotRunPastTheEnd) {
  // The data literal below is split after \x7f because a hex escape swallows all hex digits that
  // follow, and 'd' and 'e' are such digits. 0x7f is 127, above the maxval of 100.
  std::string error;
  // Row 1 holds a sample above maxval; row 2 would be fine.
  auto faulty = OpenPgmStream(std::make_unique<std::istringstream>("P5 2 3 100\nab"
                                                                   "c\x7f"
                                                                   "de"),
                              error);
  ASSERT_TRUE(faulty) << error;
  std::uint16_t row[2] = {};
  EXPECT_TRUE(faulty->ReadRow(row));
  EXPECT_FALSE(faulty->ReadRow(row));
  // A second call after the fault must fail too and leave the error naming y 1, not a later row.
  EXPECT_FALSE(faulty->ReadRow(row));
  EXPECT_THAT(faulty->Error(), HasSubstr("y 1 is above maxval"));

  auto whole = OpenPgmStream(std::make_unique<std::istringstream>("P5 2 1 255\nab"), error);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->ReadRow(row));
  EXPECT_EQ(row[0], 'a');
  // The frame has one row, so this call must fail although nothing was wrong with the data.
  EXPECT_FALSE(whole->ReadRow(row));
  EXPECT_THAT(whole->Error(), HasSubstr("no rows left"));
}

}  // namespace
