// A camera's table file: its text, read and written, and where it lives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/model/SimDescription.h"
#include "sim/model/TableFile.h"
#include "sim/model/TableText.h"

namespace {

// These tests drive the table text parser and formatter, then the helpers that name and place a
// camera's table file. Parsing cases start from a vector that already holds 9, 9, 9, 9, so the
// result shows whether old records were replaced or left alone. Text goes in as one string with
// mixed line ends, and faults come back as a line number and a message. The naming tests work on
// path strings alone, in both slash styles, and touch no files.
TEST(TableFile, ReadsRecordsSkippingCommentsBlankLinesAndLineEnds) {
  std::vector<DefectRecord> records{{9, 9, 9, 9}};
  SimParseError error;
  ASSERT_TRUE(
      ParseTableText("# a comment\r\n\r\n 1, 2, 3, 4\r\n\t65535,0x10,1 ,  1\n  # another\n0, 0, 1, 1", records, error))
      << error.line << ": " << error.message;
  EXPECT_EQ(records, (std::vector<DefectRecord>{{1, 2, 3, 4}, {65535, 16, 1, 1}, {0, 0, 1, 1}}));
  // Empty text is a valid table with no records, so it must clear the three left by the parse
  // above.
  ASSERT_TRUE(ParseTableText("", records, error));
  EXPECT_TRUE(records.empty());
}

TEST(TableFile, NamesTheLineAndFaultAndKeepsTheRecordsAlone) {
  const struct {
    std::string text;
    std::size_t line;
    const char* fault;
  } cases[] = {
      {"1, 2, 3, 4\n1, 2, 3\n", 2, "a table line takes x, y, width, height"},
      {"1, 2, 3, 4, 5\n", 1, "a table line takes x, y, width, height"},
      {"defect 1, 2, 3, 4\n", 1, "bad defect x \"defect 1\" (0 to 65535)"},
      {"\n1, 2, 3, 65536\n", 2, "bad defect height \"65536\" (0 to 65535)"},
      {"1, -2, 3, 4\n", 1, "bad defect y \"-2\""},
      {"1, , 3, 4\n", 1, "bad defect y \"\""},
      {"0x, 1, 1, 1\n", 1, "bad defect x \"0x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<DefectRecord> records{{9, 9, 9, 9}};
    SimParseError error;
    EXPECT_FALSE(ParseTableText(c.text, records, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_THAT(error.message, testing::HasSubstr(c.fault));
    EXPECT_EQ(records, (std::vector<DefectRecord>{{9, 9, 9, 9}}));
  }
}

TEST(TableFile, HoldsAtMostTheCamerasRoomAndFormatsBack) {
  std::vector<DefectRecord> full;
  std::string text;
  for (std::uint32_t i = 0; i < SIM_MAX_TABLE_RECORDS; ++i) {
    full.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(65535 - i), 1, 2});
    text += std::to_string(i) + ", " + std::to_string(65535 - i) + ", 1, 2\n";
  }
  std::vector<DefectRecord> records;
  SimParseError error;
  ASSERT_TRUE(ParseTableText(text, records, error)) << error.line << ": " << error.message;
  EXPECT_EQ(records, full);
  const std::string formatted = FormatTableText(7, full);
  // The text after the first line end is compared, because the formatter puts a heading line
  // before the records.
  EXPECT_EQ(formatted.substr(formatted.find('\n') + 1), text) << "one record a line, as written by hand";
  EXPECT_EQ(formatted.rfind("# Camera 7's defect table", 0), 0u);

  EXPECT_FALSE(ParseTableText(text + "1, 1, 1, 1\n", records, error));
  // The text already has one line for each allowed record, so the extra record is on the line just
  // past the limit.
  EXPECT_EQ(error.line, SIM_MAX_TABLE_RECORDS + 1);
  EXPECT_THAT(error.message, testing::HasSubstr("more than 8192"));
}

TEST(TableFile, LivesBesideItsDescription) {
  EXPECT_EQ(DefaultTableFileName("/lab/line 2/cameras.txt", 3), "cameras.table-3.txt");
  EXPECT_EQ(DefaultTableFileName("C:\\lab\\line.cams.txt", 12), "line.cams.table-12.txt");
  EXPECT_EQ(DefaultTableFileName("cameras", 1), "cameras.table-1.txt");
  // A leading dot does not start an extension, so the whole name is kept.
  EXPECT_EQ(DefaultTableFileName(".cameras", 1), ".cameras.table-1.txt");
  SimDescription taken;
  taken.cameras.resize(3);
  taken.cameras[1].tableFile = "cameras.table-3.txt";
  taken.cameras[2].tableFile = "cameras.table-3-2.txt";
  // Both cameras.table-3.txt and cameras.table-3-2.txt are taken, so the suffix moves on to 3.
  EXPECT_EQ(FreeTableFileName("/lab/cameras.txt", 3, taken), "cameras.table-3-3.txt");
  EXPECT_EQ(FreeTableFileName("/lab/cameras.txt", 4, taken), "cameras.table-4.txt");
  EXPECT_EQ(TableFilePath("/lab/line 2/cameras.txt", "t.txt"), "/lab/line 2/t.txt");
  EXPECT_EQ(TableFilePath("C:\\lab\\cameras.txt", "t.txt"), "C:\\lab\\t.txt");
  EXPECT_EQ(TableFilePath("cameras.txt", "t.txt"), "t.txt");
  for (const char* name : {"t.txt", "table of camera 1", ".t"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
  for (const char* name : {"", ".", "..", "a/t.txt", "a\\t.txt", "C:t.txt"})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
}

}  // namespace
