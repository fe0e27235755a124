/*
 * Checks how a defect table is written out as text: one line per entry, its four values separated
 * by a comma and a space and ended by CR LF, in the table's key order. The last test feeds such a
 * text back through DefectListParser line by line and expects the same keys and entries.
 */
#include "defects/DefectListText.h"

#include <gtest/gtest.h>

#include <climits>

#include "defects/DefectListParser.h"

namespace {

struct FormatCase {
  DefectEntry entry;
  const char* line;
};

class FormatLine : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLine, WritesTheFourValuesAndCrLf) { EXPECT_EQ(FormatDefectLine(GetParam().entry), GetParam().line); }

const FormatCase FORMAT_CASES[] = {
    {{5, 49, 1, 1}, "5, 49, 1, 1\r\n"},
    {{10, 20, 3, 1}, "10, 20, 3, 1\r\n"},
    {{65535, 65535, 65535, 65535}, "65535, 65535, 65535, 65535\r\n"},
    {{-1, 0, 0, -7}, "-1, 0, 0, -7\r\n"},  // no range checks
    {{INT_MIN, INT_MAX, INT_MIN, INT_MAX}, "-2147483648, 2147483647, -2147483648, 2147483647\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Entries, FormatLine, ::testing::ValuesIn(FORMAT_CASES));

// x sits in the upper half of a signed 32-bit key, so x from 32768 up gives negative keys and
// comes before x = 0.
TEST(FormatDefectList, ListsEntriesInKeyOrderWhateverTheStoreOrder) {
  DefectTable table;
  table.Store({40000, 0, 1, 1});
  table.Store({3, 9, 2, 1});
  table.Store({3, 2, 1, 1});
  table.Store({32768, 5, 1, 4});
  table.Store({0, 65535, 1, 1});
  EXPECT_EQ(FormatDefectList(table),
            "32768, 5, 1, 4\r\n"
            "40000, 0, 1, 1\r\n"
            "0, 65535, 1, 1\r\n"
            "3, 2, 1, 1\r\n"
            "3, 9, 2, 1\r\n");
  EXPECT_EQ(FormatDefectList(DefectTable{}), "");
}

TEST(FormatDefectList, ParsesBackToTheSameTable) {
  DefectTable original;
  for (std::int32_t i = 0; i < 300; ++i) {
    // 7919 is odd, so i * 7919 modulo 65536 differs for each i below 300 and none of these entries
    // replaces another. The sizes mix pixels, lines and clusters.
    original.Store({(i * 7919) % 65536, (i * 104729) % 65536, 1 + i % 3, 1 + (i / 3) % 2});
  }
  original.Store({65535, 65535, 65535, 65535});

  const std::string text = FormatDefectList(original);
  DefectTable parsed;
  // Enough for 301 entries at the highest cost of 8, so that capacity cannot refuse a line.
  DefectListParser parser({65536, 65536, 8 * 301}, parsed);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(parser.ParseLine(std::string_view(text).substr(start, end - start)), LineVerdict::Stored);
    start = end + 2;
  }
  ASSERT_EQ(parsed.Count(), original.Count());
  auto p = parsed.begin();
  for (const auto& keyed : original) {
    EXPECT_EQ(p->first, keyed.first);
    EXPECT_EQ(p->second, keyed.second);
    ++p;
  }
}

}  // namespace
