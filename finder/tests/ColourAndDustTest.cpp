// Colour sensors and dust: on a Bayer mosaic every planted defect of every
// colour is found exactly, judged against its own colour; soft shadows of
// dust give no entry and are reported, while a small deep cluster or pixel
// beside one is still found.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "FindingSupport.h"
#include "finder/outputs/FindSummary.h"

namespace {

// Failure messages print this list, severity included, though the comparisons below look at
// rectangle and kind alone.
std::string Describe(const std::vector<FoundDefect>& finds) {
  std::ostringstream text;
  for (const FoundDefect& f : finds)
    text << "[" << EntryText(f.rect) << " " << FindKindName(f.kind) << " " << f.severity << "] ";
  return text.str();
}

struct Expected {
  DefectEntry rect;
  FindKind kind;
};

// Every expected entry found with its kind, and nothing else.
void ExpectExactly(const std::vector<FoundDefect>& finds, const std::vector<Expected>& expected,
                   const std::string& what) {
  // Equal counts together with every expected entry present leave no room for an extra find, as
  // long as the expected entries differ from one another. Both checks are non-fatal, so one
  // failure shows a wrong count as well as each missing entry.
  EXPECT_EQ(finds.size(), expected.size()) << what << ": " << Describe(finds);
  for (const Expected& e : expected) {
    bool found = false;
    // Both must match: the right rectangle under the wrong kind counts as missing.
    for (const FoundDefect& f : finds) found = found || (f.rect == e.rect && f.kind == e.kind);
    EXPECT_TRUE(found) << what << ": " << EntryText(e.rect) << " " << FindKindName(e.kind) << " missing from "
                       << Describe(finds);
  }
}

// Defects on each colour of a 2 x 2 phase: (even, even), (odd, even), (even, odd), (odd, odd).
std::vector<PlantedDefect> ColourDefects() {
  // The parity of x and y picks the colour: 20, 16 is (even, even), 41, 16 (odd, even), 60, 33
  // (even, odd) and 81, 33 (odd, odd). The 3 x 3 cluster covers all four phases. The column at 70
  // runs the full 96 rows, the one at 113 only rows 30 to 69, so a sensor using this list must be
  // at least 114 x 96.
  return {
      {{20, 16, 1, 1}, PlantKind::Weak, 10},     {{41, 16, 1, 1}, PlantKind::Weak, 10},
      {{60, 33, 1, 1}, PlantKind::Weak, 10},     {{81, 33, 1, 1}, PlantKind::Weak, 10},
      {{100, 50, 1, 1}, PlantKind::Bright, 10},  {{21, 50, 1, 1}, PlantKind::Bright, 10},
      {{40, 71, 1, 1}, PlantKind::Bright, 10},   {{61, 71, 1, 1}, PlantKind::Bright, 10},
      {{80, 10, 1, 1}, PlantKind::Dead, 0},      {{101, 27, 1, 1}, PlantKind::Hot, 12},
      {{10, 62, 3, 3}, PlantKind::Dead, 0},      {{70, 0, 1, 96}, PlantKind::Offset, 8},
      {{113, 30, 1, 40}, PlantKind::Offset, -8},
  };
}

std::vector<Expected> ColourExpected() {
  std::vector<Expected> out;
  for (const PlantedDefect& d : ColourDefects()) {
    // Length is tested before kind: 1 x 96 and 1 x 40 are columns, while the 3 x 3 entry fails on
    // width and goes on to be a cluster. Of the single pixels, Bright and Hot keep their names and
    // both Weak and Dead are expected as Dead.
    const bool line = d.rect.width == 1 && d.rect.height > 3;
    const FindKind kind = line                          ? FindKind::Column
                          : d.rect.width > 1            ? FindKind::Cluster
                          : d.kind == PlantKind::Bright ? FindKind::Bright
                          : d.kind == PlantKind::Hot    ? FindKind::Hot
                                                        : FindKind::Dead;
    out.push_back({d.rect, kind});
  }
  return out;
}

struct ColourCase {
  ColourFilter filter;
  // A pair of patterns, because RGGB and BGGR have green on the same sites and differ only in
  // which of the other two is red; the same goes for GRBG and GBRG.
  const char* decided;
};

class ColourSensor : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourSensor, EveryColoursDefectsAreFoundAgainstTheirOwnColour) {
  const ColourCase& c = GetParam();
  for (std::uint64_t seed : {1u, 2u}) {
    SensorModel model = SmallSensor(seed);
    model.width = 128;
    model.height = 96;
    model.filter = c.filter;
    model.falloff = 0.4;
    const SyntheticSensor sensor(model, ColourDefects());
    const Analysed run = AnalyzeSensor(sensor, 8, 8);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.report.colour.perColour);
    EXPECT_EQ(run.report.colour.pattern, c.decided);
    EXPECT_EQ(run.report.colour.source, "");
    ExpectExactly(run.report.finds, ColourExpected(), "seed " + std::to_string(seed));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Finder, ColourSensor,
    testing::Values(ColourCase{ColourFilter::RGGB, "RGGB or BGGR"}, ColourCase{ColourFilter::BGGR, "RGGB or BGGR"},
                    ColourCase{ColourFilter::GRBG, "GRBG or GBRG"}, ColourCase{ColourFilter::GBRG, "GRBG or GBRG"}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(ColourFilterName(info.param.filter)); });

TEST(Finder, AMonochromeSensorIsDecidedSoAndAStatedFilterIsKept) {
  SensorModel model = SmallSensor(4);
  model.width = 128;
  model.height = 96;
  // The same defects as on the mosaics, so one expected list serves both kinds of sensor.
  const SyntheticSensor mono(model, ColourDefects());
  const Analysed decided = AnalyzeSensor(mono, 8, 8);
  ASSERT_TRUE(decided.ok) << decided.error;
  EXPECT_FALSE(decided.report.colour.perColour);
  EXPECT_EQ(decided.report.colour.pattern, "none");
  ExpectExactly(decided.report.finds, ColourExpected(), "monochrome");

  // Judged per phase though it has no filter: still exact.
  const Analysed stated = AnalyzeSensor(mono, 8, 8, 6.0, ColourFilter::RGGB);
  ASSERT_TRUE(stated.ok) << stated.error;
  EXPECT_TRUE(stated.report.colour.perColour);
  EXPECT_EQ(stated.report.colour.source, "--cfa");
  ExpectExactly(stated.report.finds, ColourExpected(), "stated RGGB");
}

TEST(Finder, ColourJudgedAsOneImageMissesWhatPerColourFinds) {
  // The fault this guards against: a mosaic judged as one image.
  SensorModel model = SmallSensor(1);
  model.width = 128;
  model.height = 96;
  model.filter = ColourFilter::RGGB;
  const SyntheticSensor sensor(model, ColourDefects());
  // Stating None overrules what would be decided from the frames. The 6.0 comes before the filter
  // in the argument list and has to be given to reach it.
  const Analysed whole = AnalyzeSensor(sensor, 8, 8, 6.0, ColourFilter::None);
  ASSERT_TRUE(whole.ok) << whole.error;
  // Only the number is compared, fewer than the 13 planted entries; which ones are lost is left
  // open.
  EXPECT_LT(whole.report.finds.size(), ColourExpected().size()) << Describe(whole.report.finds);
}

struct ShadowCase {
  double diameter, depth;
};

class DustShadowsOnly : public testing::TestWithParam<ShadowCase> {};

TEST_P(DustShadowsOnly, GiveNoEntryAndAreReported) {
  const ShadowCase& c = GetParam();
  SensorModel model = SmallSensor(3);
  model.width = 320;
  model.height = 240;
  model.prnu = 0.01;
  // Two shadows, one near an edge; a dead cluster inside the second's rim
  // and a dead pixel just outside the first's.
  model.shadows = {{90, 120, c.diameter, c.depth}, {240, 30 + c.diameter / 4, c.diameter, c.depth}};
  // Half a radius right of the second shadow's centre, with its top row on the centre's row: at 80
  // pixels the centre is 240, 50 and the cluster starts at 260, 50, well short of the rim at 280.
  const DefectEntry cluster{static_cast<std::int32_t>(240 + c.diameter / 4),
                            static_cast<std::int32_t>(30 + c.diameter / 4), 3, 3};
  // Two pixels beyond the rim: at 80 pixels the rim is at x = 130 and the pixel at 132.
  const DefectEntry pixel{static_cast<std::int32_t>(90 + c.diameter / 2 + 2), 120, 1, 1};
  const SyntheticSensor sensor(model, {{cluster, PlantKind::Dead, 0}, {pixel, PlantKind::Dead, 0}});
  const Analysed run = AnalyzeSensor(sensor, 8, 8);
  ASSERT_TRUE(run.ok) << run.error;
  ExpectExactly(run.report.finds, {{cluster, FindKind::Cluster}, {pixel, FindKind::Dead}},
                "shadows " + std::to_string(c.diameter) + " px, " + std::to_string(c.depth));
  // Fatal, since the loop below indexes two shadows.
  ASSERT_EQ(run.report.shadows.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const DustShadow& found = run.report.shadows[i];
    // The reported order is not relied on: 160 lies between the centres at 90 and 240, so x alone
    // tells which planted shadow is meant.
    const DustShadowModel& planted = model.shadows[found.x < 160 ? 0 : 1];
    EXPECT_NEAR(found.x, planted.x, 3);
    EXPECT_NEAR(found.y, planted.y, 3);
    // The fixed 0.005 gives shallow shadows some room: a depth of 0.05 may be off by 0.0225, one
    // of 0.15 by 0.0575.
    EXPECT_NEAR(found.depth, planted.depth, planted.depth * 0.35 + 0.005);
    // Half its depth lies inside 0.54 of its outer diameter for this profile.
    EXPECT_NEAR(found.diameter, planted.diameter * 0.54, planted.diameter * 0.2 + 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Finder, DustShadowsOnly,
                         testing::Values(ShadowCase{20, 0.05}, ShadowCase{20, 0.15}, ShadowCase{40, 0.03},
                                         ShadowCase{40, 0.10}, ShadowCase{80, 0.05}, ShadowCase{80, 0.15}),
                         [](const testing::TestParamInfo<ShadowCase>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the depth is written in whole percent: 20 and 0.05 give
                           // "20px_5pc". The cast drops fractions, so two depths within the same
                           // percent would clash at one diameter.
                           return std::to_string(static_cast<int>(info.param.diameter)) + "px_" +
                                  std::to_string(static_cast<int>(info.param.depth * 100)) + "pc";
                         });

TEST(Finder, AColourSensorsDustShadowIsReportedOnce) {
  SensorModel model = SmallSensor(5);
  model.width = 160;
  model.height = 120;
  model.filter = ColourFilter::GRBG;
  model.shadows = {{80, 60, 50, 0.08}};
  // Some 58 pixels from the shadow's centre, far outside its radius of 25, so the two do not
  // interact.
  const SyntheticSensor sensor(model, {{{30, 30, 1, 1}, PlantKind::Weak, 10}});
  const Analysed run = AnalyzeSensor(sensor, 8, 8);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.report.colour.perColour);
  ExpectExactly(run.report.finds, {{{30, 30, 1, 1}, FindKind::Dead}}, "colour with dust");
  // The shadow covers sites of every colour, so judging each colour apart could report it several
  // times; one report is required.
  EXPECT_EQ(run.report.shadows.size(), 1u);
}

}  // namespace
