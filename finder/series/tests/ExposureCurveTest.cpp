// The curve's entries at each exposure, counted from the few pixels that can
// pass a threshold, against the brute force that judges every pixel at
// every point up to it (DarkEntriesAt); the curve never falls.
#include "finder/series/ExposureCurve.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(ExposureCurve, EveryPointCountsAsTheBruteForceDoes) {
  constexpr std::uint32_t W = 67, H = 43;
  for (const unsigned seed : {1u, 2u}) {
    std::mt19937 random(seed);
    std::normal_distribution<float> offsetNoise(0.0f, 3.0f), rateNoise(0.0f, 0.4f);
    std::vector<float> offset(W * H), rate(W * H);
    for (std::size_t i = 0; i < offset.size(); ++i) {
      offset[i] = offsetNoise(random);
      rate[i] = rateNoise(random);
    }
    // Hot pixels, clusters of them, and pixels whose offset and dark current
    // cancel somewhere along the curve.
    std::uniform_int_distribution<std::uint32_t> place(0, W * H - 1);
    for (int n = 0; n < 40; ++n) {
      const std::uint32_t i = place(random);
      rate[i] = 5.0f + 40.0f * static_cast<float>(n % 7);
      if (n % 3 == 0 && i + W + 1 < W * H) rate[i + 1] = rate[i + W] = rate[i + W + 1] = rate[i];
      if (n % 5 == 0) offset[i] = -30.0f * static_cast<float>(n % 4 + 1);
    }
    for (const bool warmer : {false, true}) {
      ExposureReport report;
      report.groups.resize(2);
      report.groups[0].exposure = 0.1;
      report.groups[1].exposure = 1.0;
      report.use.temperatureGiven = warmer;
      report.use.framesTemperature = 20;
      report.use.useTemperature = 34;
      const DarkResiduals residuals{&offset, &rate, W, H, 6.0, 2.0, {}};
      MeasureExposureCurve(residuals, report);
      ASSERT_FALSE(report.curve.empty());
      std::uint64_t most = 0, previous = 0;
      std::vector<double> upTo;
      bool alonefalls = false;
      for (const ExposurePoint& p : report.curve) {
        upTo.push_back(p.exposure * report.use.TemperatureFactor());
        EXPECT_EQ(p.entries, DarkEntriesAt(residuals, upTo)) << "seed " << seed << " at " << p.exposure << " s";
        // More exposure never needs fewer entries, though a point judged alone may.
        EXPECT_GE(p.entries, previous) << "seed " << seed << " at " << p.exposure << " s";
        alonefalls = alonefalls || DarkEntriesAt(residuals, {upTo.back()}) < previous;
        previous = p.entries;
        most = std::max(most, p.entries);
      }
      EXPECT_GE(most, 20u) << "the curve counts entries";
      EXPECT_TRUE(alonefalls) << "the premise: pixels whose offset and dark current cancel fall out somewhere";
    }
  }
}

}  // namespace
