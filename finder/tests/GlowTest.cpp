// A dark signal that glows toward a corner, with its own shot noise, and
// row noise: the glow's pixels are no noisy pixels (each is judged against
// its neighbourhood), a really noisy pixel is found in the glow and out of
// it, and a faint full-height column is found exactly though the glow and
// the row noise are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FindingSupport.h"
#include "finder/analysis/BlockMedians.h"

namespace {

std::string Describe(const std::vector<FoundDefect>& finds) {
  std::ostringstream text;
  for (const FoundDefect& f : finds) text << "[" << EntryText(f.rect) << " " << FindKindName(f.kind) << "] ";
  return text.str();
}

struct GlowCase {
  const char* name;
  std::vector<PlantedDefect> planted;
  FindKind kind;  // of every entry expected
};

class Glow : public ::testing::TestWithParam<GlowCase> {};

// 1024 x 256, glow of 400 DN at the top left corner halving every 102
// pixels: its shot noise there is more than three times the read noise's
// variance, far beyond the noisy pixels' threshold for 16 frames.
TEST_P(Glow, GivesExactlyThePlantedEntries) {
  const GlowCase& c = GetParam();
  for (std::uint64_t seed : {1u, 2u}) {
    SensorModel model = SmallSensor(seed);
    model.width = 1024;
    model.height = 256;
    model.glow = 400;
    model.rowNoise = 4;
    model.columnSpread = 1;
    model.falloff = 0.5;
    const SyntheticSensor sensor(model, c.planted);
    const Analysed run = AnalyzeSensor(sensor, 16, 8);
    ASSERT_TRUE(run.ok) << run.error;
    // The corner's ordinary spread, sqrt(20^2 + 4^2 + 6.5 x 400) DN, is 2.6 times the read noise's:
    // the threshold told for it is more than twice the typical one.
    EXPECT_GT(run.report.temporal.highestThreshold, 2 * run.report.temporal.threshold);
    EXPECT_TRUE(run.report.temporal.RisesLocally());
    ASSERT_EQ(run.report.finds.size(), c.planted.size())
        << c.name << " seed " << seed << ": " << Describe(run.report.finds);
    for (const PlantedDefect& p : c.planted) {
      bool found = false;
      for (const FoundDefect& f : run.report.finds) found = found || (f.rect == p.rect && f.kind == c.kind);
      EXPECT_TRUE(found) << c.name << " seed " << seed << ": " << EntryText(p.rect) << " in "
                         << Describe(run.report.finds);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Finder, Glow,
    ::testing::Values(GlowCase{"nothingPlanted", {}, FindKind::Noisy},
                      // Ten times the read noise: its variance over ten times the glow's own at the corner.
                      GlowCase{"noisyInAndOutOfTheGlow",
                               {{{3, 2, 1, 1}, PlantKind::Noisy, 10},
                                {{40, 30, 1, 1}, PlantKind::Noisy, 10},
                                {{700, 200, 1, 1}, PlantKind::Noisy, 10}},
                               FindKind::Noisy},
                      // 15 DN, no pixel of it near the threshold; the columns' own pattern is 1 DN.
                      GlowCase{
                          "faintColumnThroughTheGlow", {{{20, 0, 1, 256}, PlantKind::Offset, 0.75}}, FindKind::Column},
                      GlowCase{"faintColumnOutOfIt", {{{611, 0, 1, 256}, PlantKind::Offset, 0.75}}, FindKind::Column}),
    [](const ::testing::TestParamInfo<GlowCase>& info) { return std::string(info.param.name); });

// A smooth figure is read back at every pixel within its curvature's
// error, and a few pixels that stand out in a block do not move it.
TEST(BlockMedians, FollowASmoothFigureAndIgnoreOutliers) {
  const std::uint32_t w = 300, h = 130;
  const auto truth = [&](double x, double y) { return 100 + 0.5 * x - 0.25 * y; };  // bilinear: read back exactly
  const BlockMedians medians(w, h, [&](std::size_t i) {
    const std::uint32_t x = static_cast<std::uint32_t>(i % w), y = static_cast<std::uint32_t>(i / w);
    // Every 101st pixel far out: a block's median moves by a hundredth of its range.
    return i % 101 == 0 ? 1e6 : truth(x, y);
  });
  for (std::uint32_t y = 0; y < h; ++y) {
    double lowest = 1e30;
    for (std::uint32_t x = 0; x < w; ++x) {
      // Beyond the outer blocks' centres the figure is held at theirs.
      const double bw = static_cast<double>(w) / medians.Columns(), bh = static_cast<double>(h) / medians.Rows();
      const double cx = std::clamp(x + 0.5, bw / 2, w - bw / 2) - 0.5,
                   cy = std::clamp(y + 0.5, bh / 2, h - bh / 2) - 0.5;
      ASSERT_NEAR(medians.At(x, y), truth(cx, cy), 1.0) << x << ", " << y;
      lowest = std::min(lowest, medians.At(x, y));
    }
    EXPECT_LE(medians.RowLowest(y), lowest + 1e-9) << y;
    EXPECT_GE(medians.RowLowest(y), lowest - 1.0) << y;  // a block's centre lies on the row's reach
  }
}

}  // namespace
