// The analysis on small synthetic frames: every kind of planted defect is
// found as its own entry, and a clean sensor's fall-off, column offsets and
// noise give none.
#include <gtest/gtest.h>

#include <sstream>

#include "FindingSupport.h"
#include "finder/outputs/FindSummary.h"
#include "sim/model/SimSensor.h"

namespace {

// Text for failure messages: with each find's place, kind and severity shown, an extra or shifted
// entry can be recognised from the test's output.
std::string Describe(const std::vector<FoundDefect>& finds) {
  std::ostringstream text;
  for (const FoundDefect& f : finds)
    text << "[" << EntryText(f.rect) << " " << FindKindName(f.kind) << " " << f.severity << "] ";
  return text.str();
}

// One defect and the kind it must be reported as. columnSpread is how far normal columns differ
// from one another; a case with a faint column lowers it, or that spread would hide the defect.
struct Planted {
  const char* name;
  PlantedDefect defect;
  FindKind expected;
  double columnSpread = 4;
};

class EachKind : public ::testing::TestWithParam<Planted> {};

// Three seeds give three different noise patterns, so a pass does not hang on one lucky draw.
TEST_P(EachKind, IsFoundAsItsOwnEntry) {
  const Planted& p = GetParam();
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SensorModel model = SmallSensor(seed);
    model.columnSpread = p.columnSpread;
    const SyntheticSensor sensor(model, {p.defect});
    const Analysed run = AnalyzeSensor(sensor, 8, 8);
    ASSERT_TRUE(run.ok) << run.error;
    // Stops the test unless there is exactly one find, which also protects the access to finds[0]
    // below.
    ASSERT_EQ(run.report.finds.size(), 1u) << "seed " << seed << ": " << Describe(run.report.finds);
    EXPECT_EQ(run.report.finds[0].rect, p.defect.rect) << "seed " << seed << ": " << Describe(run.report.finds);
    EXPECT_EQ(run.report.finds[0].kind, p.expected) << "seed " << seed << ": " << Describe(run.report.finds);
    // 6.0 is the sigma that AnalyzeSensor uses by default, so a reported severity must reach the
    // threshold, also for a line whose single pixels do not.
    EXPECT_GE(run.report.finds[0].severity, 6.0);
  }
}

// Kinds follow the shape as well as the pixel: a weak pixel counts as dead, and a patch of hot or
// dead pixels is a cluster. The places at a corner and at column 63 have neighbours on some sides
// only.
INSTANTIATE_TEST_SUITE_P(
    Finder, EachKind,
    ::testing::Values(Planted{"hot", {{20, 17, 1, 1}, PlantKind::Hot, 12}, FindKind::Hot},
                      Planted{"hotAtCorner", {{0, 0, 1, 1}, PlantKind::Hot, 12}, FindKind::Hot},
                      Planted{"dead", {{33, 30, 1, 1}, PlantKind::Dead, 0}, FindKind::Dead},
                      Planted{"weak", {{40, 9, 1, 1}, PlantKind::Weak, 12}, FindKind::Dead},
                      Planted{"bright", {{5, 40, 1, 1}, PlantKind::Bright, 12}, FindKind::Bright},
                      Planted{"stuck", {{61, 3, 1, 1}, PlantKind::Stuck, 0}, FindKind::Stuck},
                      Planted{"noisy", {{12, 25, 1, 1}, PlantKind::Noisy, 12}, FindKind::Noisy},
                      Planted{"column", {{30, 0, 1, 48}, PlantKind::Offset, 8}, FindKind::Column},
                      Planted{"columnAtBorder", {{63, 0, 1, 48}, PlantKind::Offset, 8}, FindKind::Column},
                      Planted{"columnSegment", {{17, 12, 1, 24}, PlantKind::Offset, 8}, FindKind::Column},
                      Planted{"row", {{0, 20, 64, 1}, PlantKind::Offset, 8}, FindKind::Row},
                      Planted{"rowSegment", {{25, 33, 30, 1}, PlantKind::Offset, -8}, FindKind::Row},
                      // No pixel of it stands out (under half the threshold), the column does.
                      Planted{"faintColumn", {{44, 0, 1, 48}, PlantKind::Offset, 1.5}, FindKind::Column, 1},
                      Planted{"cluster", {{8, 8, 2, 2}, PlantKind::Hot, 12}, FindKind::Cluster},
                      Planted{"deadCluster", {{50, 20, 3, 2}, PlantKind::Dead, 0}, FindKind::Cluster}),
    [](const ::testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

// A sensor without defects; dark and flat are the numbers of frames in each stack.
struct Clean {
  const char* name;
  std::uint32_t width, height;
  double falloff, columnSpread;
  int dark, flat;
};

class CleanSensor : public ::testing::TestWithParam<Clean> {};

TEST_P(CleanSensor, GivesNoEntry) {
  const Clean& c = GetParam();
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SensorModel model = SmallSensor(seed);
    model.width = c.width;
    model.height = c.height;
    model.falloff = c.falloff;
    model.columnSpread = c.columnSpread;
    const SyntheticSensor sensor(model, {});
    const Analysed run = AnalyzeSensor(sensor, c.dark, c.flat);
    // A run that failed would also have no finds, so success is checked before the empty list
    // means something.
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_TRUE(run.report.finds.empty()) << c.name << " seed " << seed << ": " << Describe(run.report.finds);
  }
}

// The cases raise fall-off and column spread, stretch the sensor either way, and go down to one
// frame per stack or no flats at all, where there is less to average the noise away.
INSTANTIATE_TEST_SUITE_P(Finder, CleanSensor,
                         ::testing::Values(Clean{"plain", 64, 48, 0.0, 0.0, 8, 8},
                                           Clean{"fallOff", 64, 48, 0.4, 4, 8, 8},
                                           Clean{"columnOffsets", 64, 48, 0.25, 20, 8, 8},
                                           Clean{"wide", 256, 40, 0.4, 10, 4, 4}, Clean{"tall", 40, 200, 0.4, 10, 4, 4},
                                           Clean{"oneFrameEach", 96, 64, 0.3, 4, 1, 1},
                                           Clean{"darkOnly", 96, 64, 0.3, 4, 16, 0}),
                         [](const ::testing::TestParamInfo<Clean>& info) { return std::string(info.param.name); });

// The first three pixels touch at their corners alone, so diagonal contact must be enough to join
// them, whatever their kinds. The fourth lies apart and has to stay separate.
TEST(Finder, TouchingDefectsAreOneCluster) {
  const SyntheticSensor sensor(SmallSensor(5), {{{10, 10, 1, 1}, PlantKind::Hot, 20},
                                                {{11, 11, 1, 1}, PlantKind::Dead, 0},
                                                {{12, 12, 1, 1}, PlantKind::Stuck, 0},
                                                {{40, 5, 1, 1}, PlantKind::Hot, 20}});
  const Analysed run = AnalyzeSensor(sensor, 8, 8);
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.report.finds.size(), 2u) << Describe(run.report.finds);
  // The entry is the box around the parts: columns and rows 10 to 12 give 3 x 3, although three of
  // its nine pixels are defective. The checks by index expect the cluster first.
  EXPECT_EQ(run.report.finds[0].rect, (DefectEntry{10, 10, 3, 3}));
  EXPECT_EQ(run.report.finds[0].kind, FindKind::Cluster);
  EXPECT_EQ(run.report.finds[1].rect, (DefectEntry{40, 5, 1, 1}));
  // Neighbours the camera cannot interpolate from make a cluster graver than its parts.
  EXPECT_GT(run.report.finds[0].severity, run.report.finds[1].severity);
}

TEST(Finder, ColumnWithADefectBesideItIsOneEntry) {
  // The hot pixel at column 31 touches the column at 30. Both fit in one box two columns wide, so
  // the pixel gets no entry of its own.
  const SyntheticSensor sensor(SmallSensor(6),
                               {{{30, 0, 1, 48}, PlantKind::Offset, 10}, {{31, 20, 1, 1}, PlantKind::Hot, 30}});
  const Analysed run = AnalyzeSensor(sensor, 8, 8);
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.report.finds.size(), 1u) << Describe(run.report.finds);
  EXPECT_EQ(run.report.finds[0].rect, (DefectEntry{30, 0, 2, 48}));
}

// A far stronger pixel at a column segment's end, or a strong row crossing
// it, must neither shrink the segment to a stub nor turn it into a whole column.
TEST(Finder, StrongPixelOrRowOnAColumnSegmentKeepsItsLength) {
  struct Case {
    const char* name;
    std::vector<PlantedDefect> planted;
    std::vector<DefectEntry> expected;
  };
  // The segment covers rows 12 to 35. The hot pixel at row 36 touches its end and lengthens it to
  // 25 rows. The strong row at 35 crosses its last pixel, and there both lines keep their own
  // entry and full length.
  const Case cases[] = {
      {"hotPixelAtItsEnd",
       {{{17, 12, 1, 24}, PlantKind::Offset, 8}, {{17, 36, 1, 1}, PlantKind::Hot, 400}},
       {{17, 12, 1, 25}}},
      {"strongRowAcrossIt",
       {{{17, 12, 1, 24}, PlantKind::Offset, 8}, {{0, 35, 64, 1}, PlantKind::Offset, 400}},
       {{17, 12, 1, 24}, {0, 35, 64, 1}}},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed : {1u, 2u}) {
      const SyntheticSensor sensor(SmallSensor(seed), c.planted);
      const Analysed run = AnalyzeSensor(sensor, 8, 8);
      ASSERT_TRUE(run.ok) << run.error;
      // The count and the search below belong together: equal numbers and each expected entry
      // present mean that there is nothing extra, without fixing the order of the finds.
      EXPECT_EQ(run.report.finds.size(), c.expected.size())
          << c.name << " seed " << seed << ": " << Describe(run.report.finds);
      for (const DefectEntry& e : c.expected) {
        bool found = false;
        for (const FoundDefect& f : run.report.finds) found = found || f.rect == e;
        EXPECT_TRUE(found) << c.name << " seed " << seed << ": " << EntryText(e) << " in "
                           << Describe(run.report.finds);
      }
    }
  }
}

// One far stronger pixel must not make a line of the noise around it, nor
// hide a faint line under it: a line is judged by its typical pixel.
TEST(Finder, AHugePixelMakesNoLineAndHidesNone) {
  struct Case {
    const char* name;
    std::vector<PlantedDefect> planted;
    std::vector<DefectEntry> expected;
  };
  // Two cases have a pixel in otherwise good surroundings, which must stay a single pixel. In the
  // others a faint column lies at 30: a pixel on it adds nothing to the entry, while one beside it
  // at 31 widens the entry to two columns.
  const Case cases[] = {
      {"hugePixelBesideACleanColumn", {{{31, 20, 1, 1}, PlantKind::Hot, 1000}}, {{31, 20, 1, 1}}},
      {"fiftyTimesBesideACleanColumn", {{{31, 20, 1, 1}, PlantKind::Hot, 50}}, {{31, 20, 1, 1}}},
      {"hugePixelOnAFaintColumn",
       {{{30, 0, 1, 48}, PlantKind::Offset, 2}, {{30, 20, 1, 1}, PlantKind::Hot, 1000}},
       {{30, 0, 1, 48}}},
      {"hugePixelBesideAFaintColumn",
       {{{30, 0, 1, 48}, PlantKind::Offset, 2}, {{31, 20, 1, 1}, PlantKind::Hot, 1000}},
       {{30, 0, 2, 48}}},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      const SyntheticSensor sensor(SmallSensor(seed), c.planted);
      const Analysed run = AnalyzeSensor(sensor, 8, 8);
      ASSERT_TRUE(run.ok) << run.error;
      std::vector<DefectEntry> found;
      for (const FoundDefect& f : run.report.finds) found.push_back(f.rect);
      // Whole lists are compared. Each case expects a single entry, so the order plays no part.
      EXPECT_EQ(found, c.expected) << c.name << " seed " << seed << ": " << Describe(run.report.finds);
    }
  }
}

// A row along the sensor's first or last row crossing a column (or a column
// along its first or last column crossing a row) gives two whole entries,
// though the pixel they share holds both offsets and, of opposite signs,
// stands out with neither.
TEST(Finder, LinesCrossingAtTheSensorsEdgesReachIt) {
  // The two lines are planted with offsets of 10 for line and 20 times sign for edge.
  struct Case {
    const char* name;
    DefectEntry line, edge;  // the edge line is the stronger, of the other sign
    double sign;             // of the edge line against the line
  };
  // In the first case the lines share pixel 30, 47. It holds 10 - 20 = -10, half of what the rest
  // of the row shows and opposite to the column. In the last case it holds 30. Either way both
  // entries must reach the sensor's edge.
  const Case cases[] = {
      {"columnAndLastRow", {30, 0, 1, 48}, {0, 47, 64, 1}, -1},
      {"columnAndFirstRow", {30, 0, 1, 48}, {0, 0, 64, 1}, -1},
      {"rowAndLastColumn", {0, 20, 64, 1}, {63, 0, 1, 48}, -1},
      {"rowAndFirstColumn", {0, 20, 64, 1}, {0, 0, 1, 48}, -1},
      {"columnAndLastRowAlike", {30, 0, 1, 48}, {0, 47, 64, 1}, 1},
  };
  for (const Case& c : cases) {
    for (std::uint64_t seed : {1u, 2u}) {
      const SyntheticSensor sensor(SmallSensor(seed),
                                   {{c.line, PlantKind::Offset, 10}, {c.edge, PlantKind::Offset, c.sign * 20}});
      const Analysed run = AnalyzeSensor(sensor, 8, 8);
      ASSERT_TRUE(run.ok) << run.error;
      EXPECT_EQ(run.report.finds.size(), 2u) << c.name << " seed " << seed << ": " << Describe(run.report.finds);
      // Both lines are looked for by exact rectangle, so an entry that stops one pixel short of
      // the crossing fails.
      for (const DefectEntry& e : {c.line, c.edge}) {
        bool found = false;
        for (const FoundDefect& f : run.report.finds) found = found || f.rect == e;
        EXPECT_TRUE(found) << c.name << " seed " << seed << ": " << EntryText(e) << " in "
                           << Describe(run.report.finds);
      }
    }
  }
}

// The simulator's sensor (a second model of a sensor) with strong lines
// only: neither their neighbours' backgrounds nor a noisy pixel just past a
// segment's end may widen an entry.
TEST(Finder, StrongLinesOfTheSimulatedSensorAreFoundExactly) {
  // The strength also goes into the seed, 2038 and 2046, so the two rounds differ in their layout
  // and not just in how strong the lines are.
  for (const double strength : {12.0, 20.0}) {
    SimSensorSettings settings;
    settings.seed = 2026 + static_cast<std::uint64_t>(strength);
    // All counts are set to zero first, because the settings may ask for other kinds by default;
    // the next lines then ask for lines alone.
    for (std::uint32_t& count : settings.counts) count = 0;
    settings.Count(SimDefectKind::Row) = 1;
    settings.Count(SimDefectKind::PartialRow) = 2;
    settings.Count(SimDefectKind::Column) = 2;
    // Equal bounds leave no range to draw from, so each planted line has the same strength.
    settings.strengthLow = settings.strengthHigh = strength;
    SimSensor sensor;
    std::string error;
    ASSERT_TRUE(sensor.Build(settings, 2048, 96, error)) << error;
    RunAnalysis analysis(sensor.Width(), sensor.Height(), 65535, 6.0);
    std::vector<std::uint16_t> row(sensor.Width());
    // The order matters: FinishDark has to close the dark stack before the first flat row is
    // added. This is the same sequence as in AnalyzeSensor, written out because the simulator
    // hands out its rows differently.
    for (const SimFrameKind kind : {SimFrameKind::Dark, SimFrameKind::Flat}) {
      for (std::uint32_t frame = 0; frame < 16; ++frame) {
        for (std::uint32_t y = 0; y < sensor.Height(); ++y) {
          sensor.Row(kind, frame, y, row.data());
          if (kind == SimFrameKind::Dark)
            analysis.AddDarkRow(y, row.data());
          else
            analysis.AddFlatRow(y, row.data());
        }
        if (kind == SimFrameKind::Dark)
          analysis.EndDarkFrame();
        else
          analysis.EndFlatFrame();
      }
      ASSERT_TRUE(kind == SimFrameKind::Dark ? analysis.FinishDark(error) : analysis.Finish(error)) << error;
    }
    const std::vector<FoundDefect>& finds = analysis.Report().finds;
    // The expected number comes from what the simulator says it planted. Together with the search
    // below, this leaves no room for a split line or an additional find.
    EXPECT_EQ(finds.size(), sensor.Planted().size()) << strength << ": " << Describe(finds);
    // The rectangles must be equal, so a line found one pixel too wide or too long counts as
    // missing.
    for (const SimPlantedDefect& p : sensor.Planted()) {
      bool found = false;
      for (const FoundDefect& f : finds) found = found || f.rect == p.entry;
      EXPECT_TRUE(found) << strength << ": " << EntryText(p.entry) << " in " << Describe(finds);
    }
  }
}

TEST(Finder, NoisyAndStuckNeedEnoughFrames) {
  const SyntheticSensor sensor(SmallSensor(7), {{{12, 25, 1, 1}, PlantKind::Noisy, 30}});
  // Noise over time shows as a difference between frames, and a single frame has nothing to
  // compare with. The run must still succeed and mark the measurement as not made.
  const Analysed one = AnalyzeSensor(sensor, 1, 0);
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_FALSE(one.report.temporal.measured);
  EXPECT_FALSE(one.report.stuckMeasured);
  // One frame may show it far off (as hot or dark), never as noisy.
  for (const FoundDefect& f : one.report.finds) EXPECT_NE(f.kind, FindKind::Noisy) << Describe(one.report.finds);
  // Two frames are the fewest that give a difference. Here it is checked that the measurement
  // takes place, not yet that the pixel is found.
  const Analysed two = AnalyzeSensor(sensor, 2, 0);
  ASSERT_TRUE(two.ok) << two.error;
  EXPECT_TRUE(two.report.temporal.measured);
  const Analysed many = AnalyzeSensor(sensor, 8, 0);
  ASSERT_TRUE(many.ok) << many.error;
  // With eight frames the pixel has to be found, as noisy and as nothing else.
  ASSERT_EQ(many.report.finds.size(), 1u) << Describe(many.report.finds);
  EXPECT_EQ(many.report.finds[0].kind, FindKind::Noisy);
}

TEST(Finder, EightBitFramesOfAQuietSensor) {
  SensorModel model = SmallSensor(9);
  // Brings the model down to a full scale of 255. The spreads of 0.2 to 0.4 are then smaller than
  // one step of the stored values, so rounding hides much of the noise. An estimate of the spread
  // that falls to zero must not turn ordinary pixels into finds.
  model.maxValue = 255;
  model.offset = 8;
  model.dsnu = 0.3;
  model.columnSpread = 0.2;
  model.readNoise = 0.4;  // mostly the same value from frame to frame
  model.gain = 0.02;
  // The first round has no defects and must give an empty list; the second must give the two
  // planted pixels and no more.
  for (const bool planted : {false, true}) {
    std::vector<PlantedDefect> defects;
    if (planted) defects = {{{20, 17, 1, 1}, PlantKind::Hot, 25}, {{40, 30, 1, 1}, PlantKind::Dead, 0}};
    const SyntheticSensor sensor(model, defects);
    const Analysed run = AnalyzeSensor(sensor, 8, 8);
    ASSERT_TRUE(run.ok) << run.error;
    std::vector<DefectEntry> found;
    for (const FoundDefect& f : run.report.finds) found.push_back(f.rect);
    std::vector<DefectEntry> expected;
    for (const PlantedDefect& d : defects) expected.push_back(d.rect);
    // The comparison includes the order, so the finds must come in the order of planting: 20, 17
    // before 40, 30.
    EXPECT_EQ(found, expected) << Describe(run.report.finds);
  }
}

// The hot pixel in the corner is found where it has neighbours enough to
// stand out from, and no entry reaches outside the sensor.
TEST(Finder, TinySensorsGiveEntriesInside) {
  // What a size allows to be asked: no find at all, finds that merely lie inside, or an entry that
  // starts at the corner.
  enum class Expect { Nothing, OnlyInside, TheCorner };
  const struct {
    std::uint32_t width, height;
    Expect expect;
  } cases[] = {
      {1, 1, Expect::Nothing},  // no neighbour at all
      {1, 7, Expect::TheCorner},
      {7, 1, Expect::TheCorner},
      // Six pixels give no neighbourhood to judge by: whatever is found must lie inside.
      {3, 2, Expect::OnlyInside},
      {20, 17, Expect::TheCorner},
  };
  for (const auto& c : cases) {
    // Adds the size to each failure message inside the loop, since the checks below do not name it
    // themselves.
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SensorModel model = SmallSensor(8);
    model.width = c.width;
    model.height = c.height;
    // The same hot pixel at 0, 0 for all sizes; on the 1 x 1 sensor it is the whole picture.
    const SyntheticSensor sensor(model, {{{0, 0, 1, 1}, PlantKind::Hot, 40}});
    const Analysed run = AnalyzeSensor(sensor, 2, 2);
    ASSERT_TRUE(run.ok) << run.error;
    bool cornerFound = false;
    for (const FoundDefect& f : run.report.finds) {
      EXPECT_GE(f.rect.x, 0);
      EXPECT_GE(f.rect.y, 0);
      // x plus width is one past the entry's last column, so it may equal the sensor's width: on 7
      // columns, a pixel at 6 gives 7. The cast keeps the comparison signed.
      EXPECT_LE(f.rect.x + f.rect.width, static_cast<std::int32_t>(c.width)) << Describe(run.report.finds);
      EXPECT_LE(f.rect.y + f.rect.height, static_cast<std::int32_t>(c.height)) << Describe(run.report.finds);
      // The start of the entry is what counts, not its size, so a larger entry that begins at the
      // corner is accepted too.
      cornerFound = cornerFound || (f.rect.x == 0 && f.rect.y == 0);
    }
    switch (c.expect) {
      case Expect::Nothing:
        EXPECT_TRUE(run.report.finds.empty()) << Describe(run.report.finds);
        break;
      // The bounds were already checked for each find in the loop above, so nothing is left to ask
      // here.
      case Expect::OnlyInside:
        break;
      case Expect::TheCorner:
        EXPECT_TRUE(cornerFound) << Describe(run.report.finds);
        break;
    }
  }
}

}  // namespace
