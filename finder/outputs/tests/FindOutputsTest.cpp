// What the run's documents share: one way to write a figure, one rule for
// the table's kept entries, and the map's tooltips in those figures.
#include <gtest/gtest.h>

#include <algorithm>

#include "StrictXml.h"
#include "finder/outputs/DefectMap.h"
#include "finder/plan/PlanTable.h"
#include "finder/result/FigureText.h"

namespace {

TEST(FigureText, ThreeDigitsAndWholeFiguresNeverInExponentForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},           {0.5, "0.5"},     {3.14159, "3.14"}, {12.345, "12.3"},
               {999.4, "999"},     {999.7, "1000"},  {1000, "1000"},    {1234.4, "1234"},
               {12345.6, "12346"}, {-2500, "-2500"}, {-999.7, "-1000"}, {1e7, "10000000"}};
  for (const auto& c : cases) EXPECT_EQ(FigureText(c.value), c.text) << c.value;
  EXPECT_EQ(PercentText(0.0123), "1.23 %");
  EXPECT_EQ(PercentText(10), "1000 %");
}

std::vector<std::string> Tooltips(const std::string& map) {
  XmlElement svg;
  std::string error;
  EXPECT_TRUE(ParseStrictXml(map, svg, error)) << error;
  std::vector<std::string> tips;
  for (const XmlElement* rect : svg.Descendants("rect")) {
    for (const XmlElement* title : rect->Descendants("title")) tips.push_back(title->text);
  }
  return tips;
}

// A severity of 1000 was drawn as "1e+03" in the tooltip, unlike the summary.
TEST(DefectMap, TooltipsWriteSeveritiesAsTheSummaryDoes) {
  FindResult result;
  result.analysis.width = 200;
  result.analysis.height = 100;
  const FoundDefect added{{10, 20, 1, 1}, FindKind::Hot, 1000};
  const FoundDefect dropped{{60, 70, 1, 1}, FindKind::Bright, 1234.4};
  result.plan.table.Store(added.rect);
  result.plan.added.push_back(added);
  result.plan.dropped.push_back({dropped, "over the budget"});
  const std::vector<std::string> tips = Tooltips(DrawDefectMap(result));
  const std::vector<std::string> expected = {"10, 20, 1, 1: hot, severity 1000",
                                             "60, 70, 1, 1: bright, severity 1234 (dropped: over the budget)"};
  EXPECT_EQ(tips, expected);
}

// The kept entries are the kept table, whatever became of the finds: some
// inside a kept entry, one at a kept entry's position, some added and one
// over the budget.
TEST(KeptEntries, AreTheKeptTableWhateverBecameOfTheFinds) {
  const std::vector<DefectEntry> keep = {{2, 2, 1, 1}, {10, 10, 3, 3}, {30, 5, 1, 1}};
  DefectTable keepTable;
  for (const DefectEntry& e : keep) keepTable.Store(e);
  const std::vector<FoundDefect> finds = {{{11, 11, 1, 1}, FindKind::Hot, 20},     // inside a kept entry
                                          {{30, 5, 2, 2}, FindKind::Cluster, 30},  // at a kept position
                                          {{40, 20, 1, 1}, FindKind::Hot, 50},
                                          {{50, 30, 1, 1}, FindKind::Dead, 40},
                                          {{5, 40, 1, 1}, FindKind::Hot, 10}};  // the weakest: over the budget
  const std::uint64_t keptUnits = 2 * CapacityCost(1, 1) + CapacityCost(3, 3);
  const FindPlan plan = PlanTable(finds, keepTable, keptUnits + 2 * CapacityCost(1, 1));
  ASSERT_EQ(plan.added.size(), 2u);
  ASSERT_EQ(plan.covered.size(), 1u);
  ASSERT_EQ(plan.dropped.size(), 2u);
  EXPECT_EQ(KeptEntries(plan), keep);

  // The map marks those and no others as kept.
  FindResult result;
  result.analysis.width = 64;
  result.analysis.height = 48;
  result.plan = plan;
  std::vector<std::string> keptTips;
  for (const std::string& tip : Tooltips(DrawDefectMap(result))) {
    if (tip.size() > 6 && tip.compare(tip.size() - 6, 6, ": kept") == 0) keptTips.push_back(tip);
  }
  EXPECT_EQ(keptTips, (std::vector<std::string>{"2, 2, 1, 1: kept", "10, 10, 3, 3: kept", "30, 5, 1, 1: kept"}));
}

// verify's map colours each defect that remains by its side of the table,
// and draws the table's entries apart from them.
TEST(DefectMap, VerifysMapColoursEachDefectByItsSideOfTheTable) {
  FindResult result;
  result.analysis.width = 200;
  result.analysis.height = 100;
  VerifyOutcome verify;
  verify.tableName = "camera 1's table";
  verify.table.Store({10, 20, 1, 1});
  verify.table.Store({90, 0, 1, 100});
  verify.remaining = {{{{10, 20, 1, 1}, FindKind::Hot, 30}, true}, {{{60, 70, 2, 2}, FindKind::Cluster, 12}, false}};
  result.verify = verify;
  XmlElement svg;
  std::string error;
  ASSERT_TRUE(ParseStrictXml(DrawVerifyMap(result), svg, error)) << error;
  std::vector<std::pair<std::string, std::string>> marks;  // fill, tooltip
  for (const XmlElement* rect : svg.Descendants("rect")) {
    for (const XmlElement* title : rect->Descendants("title")) marks.push_back({rect->Attribute("fill"), title->text});
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"#9e9e9e", "10, 20, 1, 1: table entry"},
      {"#9e9e9e", "90, 0, 1, 100: table entry"},
      {"#ff8c00", "10, 20, 1, 1: hot, severity 30, inside an entry"},
      {"#e6194b", "60, 70, 2, 2: cluster, severity 12, outside the table"}};
  EXPECT_EQ(marks, expected);
}

}  // namespace
