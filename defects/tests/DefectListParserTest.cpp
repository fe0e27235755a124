/*
 * Pins down how DefectListParser judges typed defect lines: each line gets a verdict, and a
 * well-formed one within the limits becomes an entry of the DefectTable handed to the parser.
 * Single lines get a fresh parser and table per case, while lists go through ParseLines, which
 * keeps one parser for all lines so that capacity charges add up, and stops at the first refusal.
 * The checks run in a fixed order: format, then x, y, width and height, then capacity. The refusal
 * texts are compared for the limits of each case.
 */
#include "defects/DefectListParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Columns, rows and capacity units. An entry costs 8 units at most, so 4000 never run out in tests
// that store a handful of entries.
constexpr DefectLimits SENSOR_1024X768{1024, 768, 4000};

struct LineCase {
  const char* line;
  LineVerdict verdict;
  DefectEntry stored;  // checked only for Stored
};

// Lets the test framework print the text of a failing line rather than the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << '"' << c.line << '"'; }

class SingleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SingleLine, GivesVerdictAndEntry) {
  const LineCase& c = GetParam();
  DefectTable table;
  DefectListParser parser(SENSOR_1024X768, table);
  EXPECT_EQ(parser.ParseLine(c.line), c.verdict);
  if (c.verdict == LineVerdict::Stored) {
    // Asserted rather than expected: the checks below dereference begin(), which an empty table
    // does not allow.
    ASSERT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.begin()->second, c.stored);
    EXPECT_EQ(table.begin()->first, MakeDefectKey(c.stored.x, c.stored.y));
  } else {
    // A skipped or refused line leaves the table empty. This holds for the cases listed here; a
    // refusal for capacity does store its entry, and is tested apart.
    EXPECT_EQ(table.Count(), 0u);
  }
}

// White space may stand before a number and after the last one, but not between a number and its
// comma. Format is judged on the whole line before any range, so "-5, 49, -1" is refused for its
// three numbers and not for x = -5. Leading zeros do not mean octal: "049" is 49. Width and height
// are held against the sensor size alone, not against the position, so "1023, 767, 1024, 768" is
// stored although it reaches far past the edge.
const LineCase TEXT_CASES[] = {
    // Accepted shapes of the four numbers.
    {"5, 49, 1, 1", LineVerdict::Stored, {5, 49, 1, 1}},
    {"5,49,1,1", LineVerdict::Stored, {5, 49, 1, 1}},
    {"5,\t49,\t1,\t1", LineVerdict::Stored, {5, 49, 1, 1}},
    {"5,    49,  1,   1", LineVerdict::Stored, {5, 49, 1, 1}},
    {"5,\r\n\v\f49, 1, 1", LineVerdict::Stored, {5, 49, 1, 1}},
    {"   5, 49, 1, 1   ", LineVerdict::Stored, {5, 49, 1, 1}},
    {"\t\v\f5, 49, 1, 1\r\n\t ", LineVerdict::Stored, {5, 49, 1, 1}},
    {"007, 049, 01, 0001", LineVerdict::Stored, {7, 49, 1, 1}},
    {"+5, +49, +1, +1", LineVerdict::Stored, {5, 49, 1, 1}},
    {"0, 0, 1024, 768", LineVerdict::Stored, {0, 0, 1024, 768}},
    {"1023, 767, 1024, 768", LineVerdict::Stored, {1023, 767, 1024, 768}},
    {"00000000000000000012, 3, 4, 5", LineVerdict::Stored, {12, 3, 4, 5}},
    // Skipped: nothing but white space.
    {"", LineVerdict::Skipped, {}},
    {" ", LineVerdict::Skipped, {}},
    {" \t \t  ", LineVerdict::Skipped, {}},
    {"\r\n\v\f", LineVerdict::Skipped, {}},
    // Format refusals.
    {"5 , 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49 ,1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 1,", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 1 pixel", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 1x", LineVerdict::RefusedFormat, {}},
    {"5; 49; 1; 1", LineVerdict::RefusedFormat, {}},
    {"0x5, 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 0x1", LineVerdict::RefusedFormat, {}},
    {"5.5, 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 1.0", LineVerdict::RefusedFormat, {}},
    {"-5, 49, -1", LineVerdict::RefusedFormat, {}},
    {"x, y, width, height", LineVerdict::RefusedFormat, {}},
    {"- 5, 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"+-5, 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, +", LineVerdict::RefusedFormat, {}},
    {",5, 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5,, 49, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5", LineVerdict::RefusedFormat, {}},
    // Numbers beyond 32 bits are malformed, not wrapped into range.
    {"2147483648, 0, 1, 1", LineVerdict::RefusedFormat, {}},
    {"4294967301, 0, 1, 1", LineVerdict::RefusedFormat, {}},
    {"5, 49, 1, 99999999999999999999", LineVerdict::RefusedFormat, {}},
    {"-2147483649, 0, 1, 1", LineVerdict::RefusedFormat, {}},
    {"2147483647, 0, 1, 1", LineVerdict::RefusedX, {}},
    {"-2147483648, 0, 1, 1", LineVerdict::RefusedX, {}},
    // Range checks, in the order x, y, width, height.
    {"-1, 0, 1, 1", LineVerdict::RefusedX, {}},
    {"1024, 0, 1, 1", LineVerdict::RefusedX, {}},
    {"1024, -1, 0, 0", LineVerdict::RefusedX, {}},
    {"0, -1, 1, 1", LineVerdict::RefusedY, {}},
    {"0, 768, 0, 0", LineVerdict::RefusedY, {}},
    {"0, 0, 0, 1", LineVerdict::RefusedWidth, {}},
    {"0, 0, -3, 0", LineVerdict::RefusedWidth, {}},
    {"0, 0, 1025, 1", LineVerdict::RefusedWidth, {}},
    {"0, 0, 1, 0", LineVerdict::RefusedHeight, {}},
    {"0, 0, 1, 769", LineVerdict::RefusedHeight, {}},
    {"-0, -0, 1, 1", LineVerdict::Stored, {0, 0, 1, 1}},
};
INSTANTIATE_TEST_SUITE_P(Lines, SingleLine, ::testing::ValuesIn(TEXT_CASES));

// Feeds lines as the dialog would and stops at the first refusal.
struct ListOutcome {
  LineVerdict verdict = LineVerdict::Skipped;  // of the last line looked at
  int refusedLine = -1;                        // 0-based, -1 when all accepted
};

// One parser serves the whole list, since the charges of earlier lines count against later ones.
// The entries land in the caller's table, including those stored before a refusal. An empty list
// gives Skipped and -1.
ListOutcome ParseLines(const std::vector<std::string>& lines, const DefectLimits& limits, DefectTable& table) {
  DefectListParser parser(limits, table);
  ListOutcome outcome;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    outcome.verdict = parser.ParseLine(lines[i]);
    if (IsRefusal(outcome.verdict)) {
      outcome.refusedLine = static_cast<int>(i);
      break;
    }
  }
  return outcome;
}

TEST(DefectListParser, BlankLinesAreSkippedButCounted) {
  DefectTable table;
  const ListOutcome outcome = ParseLines({"", "5, 49, 1"}, SENSOR_1024X768, table);
  EXPECT_EQ(outcome.verdict, LineVerdict::RefusedFormat);
  EXPECT_EQ(outcome.refusedLine, 1);
}

TEST(DefectListParser, LaterLineAtSamePositionWinsAndIsChargedOnce) {
  // Pixel (4 units) then a cluster at the same place: a budget of 4 holds it.
  DefectTable table;
  // The pixel charges 4 of 4 units. The 5 x 5 cluster would cost 8, yet it is accepted because its
  // position has been charged already.
  const ListOutcome outcome = ParseLines({"3, 4, 1, 1", "3, 4, 5, 5"}, {1024, 768, 4}, table);
  EXPECT_EQ(outcome.refusedLine, -1);
  ASSERT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.begin()->second, (DefectEntry{3, 4, 5, 5}));

  // The budget then holds nothing more: another new position is refused.
  DefectTable again;
  // Still 4 units in use: the pixel at (3, 5) would bring them to 8, over the budget of 4.
  EXPECT_EQ(ParseLines({"3, 4, 1, 1", "3, 4, 5, 5", "3, 5, 1, 1"}, {1024, 768, 4}, again).refusedLine, 2);
}

TEST(DefectListParser, SameLineTwiceIsOneEntryChargedOnce) {
  DefectTable table;
  EXPECT_EQ(ParseLines({"1, 1, 2, 2", "1, 1, 2, 2"}, {1024, 768, 8}, table).refusedLine, -1);
  EXPECT_EQ(table.Count(), 1u);
}

struct CapacityCase {
  std::uint32_t capacity;
  std::vector<std::string> lines;
  int refusedLine;
  LineVerdict lastVerdict;  // of the refused line, or of the last line
  std::size_t storedAfter;  // entries in the table when the parse stops
};

class Capacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(Capacity, RefusesTheLineThatPassesTheBudget) {
  const CapacityCase& c = GetParam();
  DefectTable table;
  const ListOutcome outcome = ParseLines(c.lines, {1024, 768, c.capacity}, table);
  EXPECT_EQ(outcome.refusedLine, c.refusedLine);
  EXPECT_EQ(outcome.verdict, c.lastVerdict);
  // After a refusal for capacity the count includes the refused entry, so the table then holds
  // more than the budget allows.
  EXPECT_EQ(table.Count(), c.storedAfter);
}

// In the first two cases two pixels use 4 + 4 = 8 units, which a budget of 8 still holds, and a
// third makes 12 and is refused. Position (0, 0) is charged by its first shape alone: a 3 x 3
// cluster later replaced by a pixel still counts 8, so the next pixel makes 12 and not 8. The last
// case charges 16 units to a budget just below 2^32.
const CapacityCase CAPACITY_CASES[] = {
    {8, {"0, 0, 1, 1", "0, 1, 1, 1"}, -1, LineVerdict::Stored, 2},                        // total equal to C
    {8, {"0, 0, 1, 1", "0, 1, 1, 1", "0, 2, 1, 1"}, 2, LineVerdict::RefusedCapacity, 3},  // refused entry stored
    {8, {"0, 0, 1, 1", "0, 1, 1, 1", "9, 9, 4, 4"}, 2, LineVerdict::RefusedCapacity, 3},
    {8, {"0, 0, 3, 3"}, -1, LineVerdict::Stored, 1},                                      // a cluster alone
    {8, {"0, 0, 3, 1", "0, 1, 1, 1"}, 1, LineVerdict::RefusedCapacity, 2},                // line 6 + pixel 4
    {8, {"0, 0, 1, 3", "0, 0, 3, 1"}, -1, LineVerdict::Stored, 1},                        // same place, other shape
    {8, {"0, 0, 3, 3", "0, 0, 1, 1", "0, 1, 1, 1"}, 2, LineVerdict::RefusedCapacity, 2},  // first shape charged
    {0, {"", "0, 0, 1, 1"}, 1, LineVerdict::RefusedCapacity, 1},
    {0, {"0, 0, 0, 1"}, 0, LineVerdict::RefusedWidth, 0},  // range before capacity
    {0xFFFFFFFCu, {"0, 0, 5, 5", "1, 0, 5, 5"}, -1, LineVerdict::Stored, 2},
};
INSTANTIATE_TEST_SUITE_P(Budgets, Capacity, ::testing::ValuesIn(CAPACITY_CASES));

TEST(DefectListParser, ZeroCapacityRefusesTheFirstValidLineForCapacity) {
  DefectTable table;
  const ListOutcome outcome = ParseLines({"  ", "2, 2, 1, 1"}, {1024, 768, 0}, table);
  EXPECT_EQ(outcome.verdict, LineVerdict::RefusedCapacity);
  EXPECT_EQ(outcome.refusedLine, 1);
}

TEST(DefectListParser, ZeroWidthRefusesWellFormedLinesForXButMalformedForFormat) {
  // With no columns the range [0, 0) holds no x at all, so even x = 0 is refused, but only once
  // the line has proved to be four numbers.
  const DefectLimits noWidth{0, 768, 4000};
  DefectTable table;
  DefectListParser parser(noWidth, table);
  EXPECT_EQ(parser.ParseLine("0, 0, 1, 1"), LineVerdict::RefusedX);
  EXPECT_EQ(parser.ParseLine("0, 0, 1"), LineVerdict::RefusedFormat);
  EXPECT_EQ(parser.ParseLine("-1, 0, -1"), LineVerdict::RefusedFormat);
  EXPECT_EQ(parser.ParseLine(" "), LineVerdict::Skipped);
  EXPECT_EQ(DescribeRefusal(LineVerdict::RefusedX, noWidth).message, "Columns should be in the range [0, 0).");
}

TEST(DefectListParser, ExaminesOnlyTheFirstHundredCharacters) {
  // The entry takes 11 characters and 89 blanks fill it up to exactly 100, so the comment begins
  // at the first character that is not read.
  const std::string entryThenBlanks = "5, 49, 1, 1" + std::string(100 - 11, ' ');
  DefectTable table;
  DefectListParser parser(SENSOR_1024X768, table);
  EXPECT_EQ(parser.ParseLine(entryThenBlanks + "; a comment"), LineVerdict::Stored);
  EXPECT_EQ(parser.ParseLine(std::string(100, ' ') + "garbage"), LineVerdict::Skipped);
  // Only the first 7 falls within the 100 characters, which leaves one number instead of four.
  EXPECT_EQ(parser.ParseLine(std::string(99, ' ') + "7, 7, 1, 1"), LineVerdict::RefusedFormat);
  EXPECT_EQ(table.Count(), 1u);
}

TEST(DefectListParser, TextAfterANulIsNotLookedAt) {
  DefectTable table;
  DefectListParser parser(SENSOR_1024X768, table);
  // The length is given because a view made from the bare literal would end at the NUL and never
  // show the parser what follows. 11 characters, the NUL and "junk" make 16.
  EXPECT_EQ(parser.ParseLine(std::string_view("5, 49, 1, 1\0junk", 16)), LineVerdict::Stored);
  EXPECT_EQ(parser.ParseLine(std::string_view("\0junk", 5)), LineVerdict::Skipped);
}

// Positions are held in 16 bits: a sensor limit above that is narrowed to
// what the camera can hold, and the refusal shows the narrowed limit.
struct WideSensorCase {
  DefectLimits limits;
  const char* line;
  LineVerdict verdict;
  const char* message;  // for refusals
};

class WideSensor : public ::testing::TestWithParam<WideSensorCase> {};

TEST_P(WideSensor, NeverAcceptsWhatSixteenBitsCannotHold) {
  const WideSensorCase& c = GetParam();
  DefectTable table;
  DefectListParser parser(c.limits, table);
  const LineVerdict verdict = parser.ParseLine(c.line);
  EXPECT_EQ(verdict, c.verdict);
  if (IsRefusal(verdict)) {
    // The limits go in as the case states them, not narrowed, so DescribeRefusal has to arrive at
    // the same bound as the parser.
    EXPECT_EQ(DescribeRefusal(verdict, c.limits).message, c.message);
  }
}

// Both sizes exceed 16 bits. Positions and lengths then end at 65535 alike, shown as an exclusive
// bound of 65536 for the one and an inclusive 65535 for the other.
constexpr DefectLimits HUGE_SENSOR{100000, 70000, 4000};
// 65536 columns can all be addressed, yet a width of 65536 does not fit and the limit for it is
// 65535. With 65535 rows the last valid y is 65534, while a height of 65535 is allowed.
constexpr DefectLimits EDGE_SENSOR{65536, 65535, 4000};

const WideSensorCase WIDE_SENSOR_CASES[] = {
    {HUGE_SENSOR, "65535, 65535, 65535, 65535", LineVerdict::Stored, ""},
    {HUGE_SENSOR, "65536, 0, 1, 1", LineVerdict::RefusedX, "Columns should be in the range [0, 65536)."},
    {HUGE_SENSOR, "0, 65536, 1, 1", LineVerdict::RefusedY, "Rows should be in the range [0, 65536)."},
    {HUGE_SENSOR, "0, 0, 65536, 1", LineVerdict::RefusedWidth, "Horizontal length should be in the range [1, 65535]."},
    {HUGE_SENSOR, "0, 0, 1, 65536", LineVerdict::RefusedHeight, "Vertical length should be in the range [1, 65535]."},
    {EDGE_SENSOR, "65535, 0, 65535, 1", LineVerdict::Stored, ""},
    {EDGE_SENSOR, "0, 65535, 1, 1", LineVerdict::RefusedY, "Rows should be in the range [0, 65535)."},
    {EDGE_SENSOR, "0, 0, 65536, 1", LineVerdict::RefusedWidth, "Horizontal length should be in the range [1, 65535]."},
    {EDGE_SENSOR, "0, 0, 1, 65535", LineVerdict::Stored, ""},
};
INSTANTIATE_TEST_SUITE_P(Limits, WideSensor, ::testing::ValuesIn(WIDE_SENSOR_CASES));

TEST(DefectListParser, KeysOfNarrowedLimitsNeverCollide) {
  // Without narrowing, x = 65536 would share the key of x = 0.
  DefectTable table;
  DefectListParser parser(HUGE_SENSOR, table);
  EXPECT_EQ(parser.ParseLine("0, 0, 1, 1"), LineVerdict::Stored);
  EXPECT_EQ(parser.ParseLine("65536, 0, 2, 2"), LineVerdict::RefusedX);
  ASSERT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.begin()->second, (DefectEntry{0, 0, 1, 1}));
}

struct RefusalTextCase {
  LineVerdict refusal;
  const char* message;
  const char* caption;
};

class RefusalTexts : public ::testing::TestWithParam<RefusalTextCase> {};

TEST_P(RefusalTexts, AreTheSystemsOwn) {
  const RefusalTextCase& c = GetParam();
  const LineRefusalText text = DescribeRefusal(c.refusal, SENSOR_1024X768);
  EXPECT_EQ(text.message, c.message);
  EXPECT_EQ(text.caption, c.caption);
}

// Positions are shown as half-open ranges and lengths as closed ones, since x = 1024 is out but a
// width of 1024 is in. Format and capacity refusals share a caption and differ by message alone.
const RefusalTextCase REFUSAL_TEXTS[] = {
    {LineVerdict::RefusedFormat, "Enter one defect per line, as \n\"x, y, width, height\".", "Incorrect input format"},
    {LineVerdict::RefusedX, "Columns should be in the range [0, 1024).", "Incorrect X coordinate."},
    {LineVerdict::RefusedY, "Rows should be in the range [0, 768).", "Incorrect Y coordinate."},
    {LineVerdict::RefusedWidth, "Horizontal length should be in the range [1, 1024].", "Incorrect horizontal length."},
    {LineVerdict::RefusedHeight, "Vertical length should be in the range [1, 768].", "Incorrect vertical length."},
    {LineVerdict::RefusedCapacity, "Input data exceeds maximum capacity of the defect table.",
     "Incorrect input format"},
    {LineVerdict::Skipped, "", ""},
    {LineVerdict::Stored, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, RefusalTexts, ::testing::ValuesIn(REFUSAL_TEXTS));

TEST(DescribeRefusal, ShowsANegativeLimitAsUnsigned) {
  // -1 turned into 32-bit unsigned is 4294967295, which is shown as it is and not narrowed to
  // 65536.
  EXPECT_EQ(DescribeRefusal(LineVerdict::RefusedY, {1024, -1, 0}).message,
            "Rows should be in the range [0, 4294967295).");
}

TEST(IsRefusal, TellsRefusalsFromTheRest) {
  EXPECT_FALSE(IsRefusal(LineVerdict::Skipped));
  EXPECT_FALSE(IsRefusal(LineVerdict::Stored));
  // Written out by hand: a verdict added to the enum is tested only once it is listed here.
  for (LineVerdict v : {LineVerdict::RefusedFormat, LineVerdict::RefusedX, LineVerdict::RefusedY,
                        LineVerdict::RefusedWidth, LineVerdict::RefusedHeight, LineVerdict::RefusedCapacity}) {
    EXPECT_TRUE(IsRefusal(v));
  }
}

}  // namespace
