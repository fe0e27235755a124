/*
 * Covers the table that keeps one entry per position, the key it is ordered by, and the capacity
 * arithmetic. MakeDefectKey packs x and y into a signed 32-bit number, which decides both when one
 * entry replaces another and the order of traversal. CapacityCost gives the units of a shape, and
 * the text functions turn units into counts for display.
 */
#include "defects/DefectTable.h"

#include "defects/CapacityText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct KeyCase {
  std::int32_t x, y;
  DefectKey key;
};

class Key : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Key, ShiftsXAboveSixteenBitsOfY) { EXPECT_EQ(MakeDefectKey(GetParam().x, GetParam().y), GetParam().key); }

// (5, 49) gives 5 * 65536 + 49 = 0x50031. x = 32768 sets the sign bit, so keys are negative from
// there on.
const KeyCase KEY_CASES[] = {
    {0, 0, 0},          {5, 49, 0x50031},           {0, 65535, 0xFFFF},
    {1, 0, 0x10000},    {32767, 65535, 0x7FFFFFFF}, {32768, 0, INT32_MIN},
    {65535, 65535, -1}, {3, -1, 0x3FFFF},  // y keeps its low 16 bits only
};
INSTANTIATE_TEST_SUITE_P(Positions, Key, ::testing::ValuesIn(KEY_CASES));

TEST(DefectTable, TraversesByXThenYWithHighXFirst) {
  DefectTable table;
  const std::vector<DefectEntry> stored = {{2, 1, 1, 1}, {1, 7, 1, 1},     {65535, 0, 1, 1},
                                           {1, 3, 1, 1}, {32768, 9, 1, 1}, {32767, 0, 1, 1}};
  // Store tells a new position (true) from a replaced one (false).
  for (const DefectEntry& e : stored) EXPECT_TRUE(table.Store(e));
  std::vector<std::pair<std::int32_t, std::int32_t>> order;
  for (const auto& keyed : table) order.emplace_back(keyed.second.x, keyed.second.y);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{32768, 9}, {65535, 0}, {1, 3},
                                                                       {1, 7},     {2, 1},     {32767, 0}};
  EXPECT_EQ(order, expected);
}

TEST(DefectTable, LaterStoreAtSamePositionReplacesAllValues) {
  DefectTable table;
  EXPECT_TRUE(table.Store({4, 4, 1, 1}));
  EXPECT_FALSE(table.Store({4, 4, 9, 2}));
  ASSERT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.begin()->second, (DefectEntry{4, 4, 9, 2}));
  table.Clear();
  EXPECT_TRUE(table.Empty());
}

struct CostCase {
  std::int32_t width, height;
  std::uint32_t cost;
};

class Cost : public ::testing::TestWithParam<CostCase> {};

TEST_P(Cost, DependsOnShape) { EXPECT_EQ(CapacityCost(GetParam().width, GetParam().height), GetParam().cost); }

// 4 for a single pixel, 6 when just one side is 1, 8 otherwise; size beyond that does not count.
const CostCase COST_CASES[] = {{1, 1, 4}, {1, 9, 6}, {9, 1, 6}, {2, 2, 8}, {65535, 65535, 8}};
INSTANTIATE_TEST_SUITE_P(Shapes, Cost, ::testing::ValuesIn(COST_CASES));

}  // namespace

// The capacity as the dialogs and find's report word it.
TEST(CapacityText, CountsEachShapeAndAddsCostsAsPixelEntries) {
  // Each count stands for the whole capacity spent on one shape, rounded down: 1024 / 6 = 170.67
  // gives 170.
  EXPECT_EQ(CapacityShapesText(1024), "256 pixel / 170 column / 128 cluster");
  EXPECT_EQ(CapacityShapesText(0), "0 pixel / 0 column / 0 cluster");
  // Any mix of shapes: the pixel entries are pixels + 1.5 lines + 2 clusters.
  for (int pixels = 0; pixels < 4; ++pixels) {
    for (int lines = 0; lines < 4; ++lines) {
      for (int clusters = 0; clusters < 3; ++clusters) {
        const std::uint64_t units =
            pixels * CapacityCost(1, 1) + lines * CapacityCost(1, 9) + clusters * CapacityCost(2, 2);
        const double expected = pixels + 1.5 * lines + 2.0 * clusters;
        // Exact comparison of doubles works because the units are a multiple of 2, so a quarter of
        // them is a multiple of 0.5.
        EXPECT_EQ(std::stod(PixelEntries(units)), expected) << PixelEntries(units);
      }
    }
  }
  EXPECT_EQ(PixelEntries(6), "1.5");
  EXPECT_EQ(PixelEntries(1024), "256");
}
