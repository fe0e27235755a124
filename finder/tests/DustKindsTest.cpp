// Dust of every kind a camera shows, on monochrome and colour sensors: sharp
// discs whose rim falls over 2 or 3 pixels, rings, shadows cut by the
// sensor's edge, overlapping shadows and small deep specks. None gives an
// entry, each is reported, and a dead pixel, a dead 3 x 3 cluster and a
// weak column inside or across a shadow are found with their own
// rectangles. The truth is the synthetic sensor's planted shadows and defects.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "FindingSupport.h"

namespace {

struct DustCase {
  const char* name;
  std::vector<DustShadowModel> shadows;
  std::size_t reported;       // overlapping shadows each one
  bool defectsInside = true;  // a 3 x 3 cluster and a pixel inside the first shadow
  // Where the weak column runs, from the first shadow's centre: across it,
  // or along its rim's slope, where the column lies in every 3 x 3 window
  // of the rim's pixels beside it.
  double columnOffset = 3;
};

std::string Describe(const std::vector<FoundDefect>& finds) {
  std::ostringstream text;
  for (const FoundDefect& f : finds) text << "[" << EntryText(f.rect) << " " << FindKindName(f.kind) << "] ";
  return text.str();
}

DustShadowModel Disc(double x, double y, double diameter, double depth, double rim, bool ring = false) {
  DustShadowModel d;
  d.x = x, d.y = y, d.diameter = diameter, d.depth = depth, d.rim = rim, d.ring = ring;
  return d;
}

const DustCase CASES[] = {
    {"sharpDisc3px", {Disc(100, 90, 50, 0.11, 3), Disc(230, 160, 70, 0.06, 3)}, 2},
    {"sharpDisc2px", {Disc(100, 90, 50, 0.15, 2), Disc(230, 160, 40, 0.08, 2)}, 2},
    {"ring", {Disc(100, 90, 64, 0.10, 2, true), Disc(230, 160, 80, 0.06, 3, true)}, 2},
    {"edgeCut", {Disc(100, 10, 60, 0.10, 2), Disc(312, 150, 50, 0.12, 3)}, 2},
    {"overlapping", {Disc(100, 90, 50, 0.10, 2), Disc(125, 100, 40, 0.08, 2)}, 2},
    {"overlappingSoft", {Disc(100, 90, 60, 0.10, 0), Disc(140, 100, 50, 0.08, 0)}, 2},
    {"specks", {Disc(100, 90, 8, 0.30, 1.5), Disc(200, 60, 12, 0.20, 1.5), Disc(250, 170, 15, 0.30, 2)}, 3, false},
    {"soft", {Disc(100, 90, 60, 0.10, 0), Disc(230, 160, 40, 0.05, 0)}, 2},
    {"columnAlongRingRim", {Disc(100, 120, 64, 0.10, 3, true), Disc(230, 160, 80, 0.06, 3, true)}, 2, true, -30.5},
    {"columnAlongDiscRim", {Disc(100, 120, 60, 0.12, 3), Disc(230, 160, 50, 0.08, 2)}, 2, true, 28.5},
    {"columnAlongSpeckRim", {Disc(100, 90, 11.5, 0.29, 1.5), Disc(200, 60, 12, 0.20, 1.5)}, 2, false, -5},
};

class DustKinds : public testing::TestWithParam<std::tuple<DustCase, ColourFilter>> {};

TEST_P(DustKinds, GiveNoEntryAreReportedAndLeaveDefectsInsideThemExact) {
  const DustCase& c = std::get<0>(GetParam());
  SensorModel model = SmallSensor(9);
  model.width = 320;
  model.height = 240;
  model.prnu = 0.01;
  model.filter = std::get<1>(GetParam());
  model.shadows = c.shadows;
  const DustShadowModel& first = c.shadows.front();
  const auto at = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
  std::vector<PlantedDefect> planted;
  std::vector<std::pair<DefectEntry, FindKind>> expected;
  // A weak column from top to bottom crosses the first shadow.
  const DefectEntry column{at(first.x + c.columnOffset), 0, 1, 240};
  planted.push_back({column, PlantKind::Weak, 12});
  expected.push_back({column, FindKind::Column});
  if (c.defectsInside) {
    const double inner = c.shadows.front().ring ? first.diameter * 0.25 : 0;  // on a ring's dark annulus
    const DefectEntry cluster{at(first.x - 8 - inner), at(first.y - 2), 3, 3};
    const DefectEntry pixel{at(first.x + 9 + inner * 0.3), at(first.y + 6 + inner * 0.9), 1, 1};
    planted.push_back({cluster, PlantKind::Dead, 0});
    planted.push_back({pixel, PlantKind::Dead, 0});
    expected.push_back({cluster, FindKind::Cluster});
    expected.push_back({pixel, FindKind::Dead});
  } else {
    const DefectEntry pixel{at(first.x + 1), at(first.y), 1, 1};
    planted.push_back({pixel, PlantKind::Dead, 0});
    expected.push_back({pixel, FindKind::Dead});
  }
  const SyntheticSensor sensor(model, planted);
  const Analysed run = AnalyzeSensor(sensor, 8, 8);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.report.finds.size(), expected.size()) << Describe(run.report.finds);
  for (const auto& [rect, kind] : expected) {
    bool found = false;
    for (const FoundDefect& f : run.report.finds) found = found || (f.rect == rect && f.kind == kind);
    EXPECT_TRUE(found) << EntryText(rect) << " " << FindKindName(kind) << " missing from "
                       << Describe(run.report.finds);
  }
  ASSERT_EQ(run.report.shadows.size(), c.reported);
  // Each planted shadow has a reported one nearer its centre than any other planted one's.
  for (const DustShadowModel& d : c.shadows) {
    bool on = false;
    for (const DustShadow& s : run.report.shadows) {
      bool nearest = true;
      for (const DustShadowModel& o : c.shadows)
        nearest = nearest && std::hypot(s.x - d.x, s.y - d.y) <= std::hypot(s.x - o.x, s.y - o.y);
      on = on || (nearest && std::hypot(s.x - d.x, s.y - d.y) < d.diameter / 4 + 2);
    }
    EXPECT_TRUE(on) << "no report at " << d.x << ", " << d.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Finder, DustKinds,
                         testing::Combine(testing::ValuesIn(CASES),
                                          testing::Values(ColourFilter::None, ColourFilter::RGGB)),
                         [](const testing::TestParamInfo<DustKinds::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  ColourFilterName(std::get<1>(info.param));
                         });

}  // namespace
