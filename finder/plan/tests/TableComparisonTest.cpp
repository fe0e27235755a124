// verify's side of the table: a find is inside only when the table's
// entries, one or several together, hold every pixel of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "finder/plan/TableComparison.h"

namespace {

TEST(TableComparison, AFindIsInsideOnlyWhenTheEntriesHoldEveryPixelOfIt) {
  DefectTable table;
  for (const DefectEntry& e : {DefectEntry{10, 10, 1, 1}, DefectEntry{20, 0, 1, 50}, DefectEntry{30, 30, 3, 3},
                               DefectEntry{40, 5, 2, 1}, DefectEntry{42, 5, 2, 1}})
    table.Store(e);
  const struct {
    DefectEntry find;
    bool inside;
  } cases[] = {
      {{10, 10, 1, 1}, true},    // the entry itself
      {{20, 17, 1, 1}, true},    // a pixel of a column
      {{20, 0, 1, 50}, true},    // the column
      {{31, 31, 2, 2}, true},    // within a cluster
      {{40, 5, 4, 1}, true},     // two entries side by side
      {{11, 10, 1, 1}, false},   // beside an entry
      {{20, 40, 1, 11}, false},  // a column running past the entry's end
      {{32, 32, 2, 2}, false},   // a cluster over an entry's corner
      {{40, 5, 5, 1}, false},    // one pixel past two entries
      {{100, 100, 1, 1}, false},
  };
  std::vector<FoundDefect> finds;
  for (const auto& c : cases) finds.push_back({c.find, FindKind::Hot, 10});
  const VerifyOutcome outcome = CompareWithTable(finds, table, "camera 1's table");
  ASSERT_EQ(outcome.remaining.size(), std::size(cases));
  std::size_t inside = 0;
  for (const auto& c : cases) {
    const auto r = std::find_if(outcome.remaining.begin(), outcome.remaining.end(),
                                [&](const RemainingDefect& d) { return d.find.rect == c.find; });
    ASSERT_NE(r, outcome.remaining.end());
    EXPECT_EQ(r->inside, c.inside) << EntryText(c.find);
    inside += c.inside;
  }
  EXPECT_EQ(outcome.Inside(), inside);
  EXPECT_EQ(outcome.Outside(), std::size(cases) - inside);
  EXPECT_FALSE(outcome.Passed());
  EXPECT_TRUE(CompareWithTable({}, table, "t").Passed());
}

// The verdict says which side the defects are on and what that means.
TEST(TableComparison, TheVerdictSaysWhatEachSideMeans) {
  DefectTable table;
  table.Store({10, 10, 1, 1});
  const FoundDefect in{{10, 10, 1, 1}, FindKind::Hot, 20}, out{{50, 10, 1, 1}, FindKind::Dead, 20};
  const struct {
    std::vector<FoundDefect> finds;
    const char* verdict;
  } cases[] = {
      {{}, "passed: no defect remains in the frames; camera 1's table (1 entry) masks every one"},
      {{in},
       "failed: 1 defect remains, inside an entry of camera 1's table: the camera did not mask it (its defect "
       "correction is off, or the frames were taken before the write)"},
      {{out, out},
       "failed: 2 defects remain, all outside camera 1's table: the table misses them (dropped for the budget, or "
       "new since the find)"},
      {{in, out},
       "failed: 2 defects remain: 1 outside camera 1's table: the table misses it (dropped for the budget, or new "
       "since the find); 1 inside its entries: the camera did not mask it (its defect correction is off, or the "
       "frames were taken before the write)"},
  };
  for (const auto& c : cases) EXPECT_EQ(VerifyVerdict(CompareWithTable(c.finds, table, "camera 1's table")), c.verdict);
}

}  // namespace
