// Finds a camera cannot mend: clusters beyond 5 x 5 become regions, and a
// band of whole rows is judged row by row against the rows beyond it.
#include "finder/analysis/LargeFinds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int32_t W = 64, H = 48;

FoundDefect Find(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, FindKind kind) {
  FoundDefect f;
  f.rect = {x, y, w, h};
  f.kind = kind;
  f.severity = 10;
  return f;
}

std::string Texts(const std::vector<FoundDefect>& finds) {
  std::string s;
  for (const FoundDefect& f : finds) s += EntryText(f.rect) + ";";
  return s;
}

// A flat whose row means are 0 but for the given rows, with a row spread of 1.
ImageNoise RowProfile(const std::vector<std::pair<std::int32_t, float>>& rows) {
  ImageNoise image;
  image.means.rows.assign(H, 0.0f);
  image.means.columns.assign(W, 0.0f);
  image.lines.rows = image.lines.columns = 1.0;
  for (const auto& [y, v] : rows) image.means.rows[static_cast<std::size_t>(y)] = v;
  return image;
}

TEST(LargeFindsTest, ClustersBeyondFiveByFiveAreRegionsAndLinesStay) {
  const ImageNoise flat = RowProfile({});
  std::vector<FoundDefect> finds = {Find(2, 2, 5, 5, FindKind::Cluster), Find(10, 2, 6, 3, FindKind::Cluster),
                                    Find(20, 0, 1, H, FindKind::Column), Find(30, 5, 3, 7, FindKind::Cluster),
                                    Find(40, 40, 1, 1, FindKind::Hot)};
  std::vector<DefectEntry> regions;
  SettleLargeFinds(finds, {0, 0, W, H}, {{&flat}, 6}, regions);
  EXPECT_EQ(Texts(finds), "2, 2, 5, 5;20, 0, 1, 48;40, 40, 1, 1;");
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(EntryText(regions[0]), "10, 2, 6, 3");
  EXPECT_EQ(EntryText(regions[1]), "30, 5, 3, 7");
}

// A section border lifts rows 20 and 21; its neighbours, whose backgrounds it
// raised, came out with it as one band 8 rows tall, with a dark pixel on row 21.
TEST(LargeFindsTest, BandOfWholeRowsKeepsTheRowsThatStandOutEachOneRowHigh) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, float>> rows;
    std::string expected;
  };
  const Case cases[] = {
      {"step", {{20, 12}, {21, 9}, {18, -2}, {23, -2}}, "0, 20, 64, 1;0, 21, 64, 1;"},
      {"low row", {{22, -20}}, "0, 22, 64, 1;5, 21, 1, 1;"},
      {"nothing", {{19, 3}, {24, -3}}, "5, 21, 1, 1;"},
  };
  for (const Case& c : cases) {
    const ImageNoise flat = RowProfile(c.rows);
    std::vector<FoundDefect> finds = {Find(0, 17, W, 8, FindKind::Cluster), Find(5, 21, 1, 1, FindKind::Dead)};
    std::vector<DefectEntry> regions;
    SettleLargeFinds(finds, {0, 0, W, H}, {{&flat}, 6}, regions);
    EXPECT_EQ(Texts(finds), c.expected) << c.name;
    EXPECT_TRUE(regions.empty()) << c.name;
  }
}

// A band at the sensor's edge is the light's fall-off: a region, never rows.
TEST(LargeFindsTest, BandAtTheEdgeIsARegion) {
  const ImageNoise flat = RowProfile({{H - 1, -40}, {H - 2, -20}, {H - 3, -10}});
  std::vector<FoundDefect> finds = {Find(0, H - 6, W, 6, FindKind::Cluster)};
  std::vector<DefectEntry> regions;
  SettleLargeFinds(finds, {0, 0, W, H}, {{&flat}, 6}, regions);
  EXPECT_TRUE(finds.empty());
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(EntryText(regions[0]), "0, 42, 64, 6");
}

}  // namespace
