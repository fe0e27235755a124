#include "defects/DefectTextParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DefectLimits SENSOR_1024X768{1024, 768, 4000};

struct TextCase {
  std::string text;
  std::size_t refusedLine;  // 0: accepted
  LineVerdict verdict;
  std::size_t entries;  // stored when accepted
};

// Line numbers as the dialog's box counts them: every line, blank ones too,
// whether the text ends its lines in CR LF or LF alone.
TEST(DefectTextParser, CountsLinesAsTheBoxDoes) {
  const std::string longLine = "1, 1, 1, 1" + std::string(90, ' ') + "# the rest is never read";
  const TextCase cases[] = {
      {"", 0, LineVerdict::Skipped, 0},
      {"\r\n\r\n", 0, LineVerdict::Skipped, 0},
      {"1, 1, 1, 1", 0, LineVerdict::Skipped, 1},
      {"1, 1, 1, 1\r\n2, 2, 1, 1\r\n", 0, LineVerdict::Skipped, 2},
      {"1, 1, 1, 1\n\n2, 2, 1, 1\n1, 1, 5, 5\n", 0, LineVerdict::Skipped, 2},
      {longLine + "\r\n", 0, LineVerdict::Skipped, 1},
      {"\r\nx\r\n", 2, LineVerdict::RefusedFormat, 0},
      {"1, 1, 1, 1\n\n\n1024, 0, 1, 1", 4, LineVerdict::RefusedX, 0},
      {"1, 1, 1, 1\r\n \t \r\n0, 768, 1, 1\r\n", 3, LineVerdict::RefusedY, 0},
      // A CR that ends no line is white space inside one.
      {"1, 1, 1, 1\r2, 2, 1, 1\n", 1, LineVerdict::RefusedFormat, 0},
      {"1, 1, 1, 1\r\n2, 2, 1, 1\r\r\n", 0, LineVerdict::Skipped, 2},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    DefectTable table;
    DefectTextRefusal refusal;
    const bool accepted = ParseDefectText(c.text, SENSOR_1024X768, table, refusal);
    EXPECT_EQ(accepted, c.refusedLine == 0);
    if (accepted) {
      EXPECT_EQ(table.Count(), c.entries);
    } else {
      EXPECT_EQ(refusal.line, c.refusedLine);
      EXPECT_EQ(refusal.verdict, c.verdict);
    }
  }
}

TEST(DefectTextParser, CapacityIsChargedAcrossTheWholeText) {
  DefectTable table;
  DefectTextRefusal refusal;
  // 8 units: two pixels, then the same position again for nothing, then one too many.
  EXPECT_FALSE(ParseDefectText("1, 1, 1, 1\n2, 2, 1, 1\n1, 1, 1, 1\n3, 3, 1, 1\n", {1024, 768, 8}, table, refusal));
  EXPECT_EQ(refusal.line, 4u);
  EXPECT_EQ(refusal.verdict, LineVerdict::RefusedCapacity);
}

}  // namespace
