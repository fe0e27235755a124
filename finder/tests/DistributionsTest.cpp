// The report's histograms and line means against counts made here from the
// frames themselves, by brute force, on a small sensor with a flat
// background: its planted defects known, nothing taken from the finder but
// where its bins begin and end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FindingSupport.h"

namespace {

constexpr int FRAMES = 8;
constexpr std::uint32_t W = 96, H = 64;

struct Stacks {
  std::vector<double> darkMean, darkSpread, response;
};

// Each pixel's dark mean and temporal spread, and its response to light.
Stacks Measure(const SyntheticSensor& sensor) {
  const std::size_t n = static_cast<std::size_t>(W) * H;
  Stacks s{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  std::vector<double> squares(n), flat(n);
  std::vector<std::uint16_t> row(W);
  for (const bool lit : {false, true}) {
    for (int f = 0; f < FRAMES; ++f) {
      const auto reader = sensor.Open(lit, static_cast<std::uint32_t>(f));
      for (std::uint32_t y = 0; y < H; ++y) {
        EXPECT_TRUE(reader->ReadRow(row.data()));
        for (std::uint32_t x = 0; x < W; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * W + x;
          (lit ? flat : s.darkMean)[i] += row[x];
          if (!lit) squares[i] += static_cast<double>(row[x]) * row[x];
        }
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double sum = s.darkMean[i];
    s.darkMean[i] = sum / FRAMES;
    s.darkSpread[i] = std::sqrt(std::max(0.0, (squares[i] - sum * sum / FRAMES) / (FRAMES - 1)));
    s.response[i] = flat[i] / FRAMES - s.darkMean[i];
  }
  return s;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Each pixel less the median of its 9 x 9 neighbourhood, in units of the
// median absolute deviation's normal spread.
std::vector<double> Deviations(const std::vector<double>& image) {
  std::vector<double> residual(image.size());
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      std::vector<double> around;
      for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
          const int u = static_cast<int>(x) + dx, v = static_cast<int>(y) + dy;
          if ((dx || dy) && u >= 0 && v >= 0 && u < static_cast<int>(W) && v < static_cast<int>(H)) {
            around.push_back(image[static_cast<std::size_t>(v) * W + static_cast<std::size_t>(u)]);
          }
        }
      }
      residual[static_cast<std::size_t>(y) * W + x] = image[static_cast<std::size_t>(y) * W + x] - Median(around);
    }
  }
  std::vector<double> magnitudes;
  for (const double r : residual) magnitudes.push_back(std::fabs(r));
  const double spread = 1.4826 * Median(magnitudes);
  for (double& r : residual) r /= spread;
  return residual;
}

// The share of the values below each of the histogram's edges, this side's count against the finder's.
void ExpectSameShape(const ValueHistogram& found, const std::vector<double>& values, double tolerance) {
  ASSERT_EQ(found.Total(), values.size());
  std::uint64_t below = found.below;
  for (std::size_t b = 0; b <= found.counts.size(); ++b) {
    const double edge = found.lower + found.binWidth * static_cast<double>(b);
    const auto counted = std::count_if(values.begin(), values.end(), [&](double v) { return v < edge; });
    EXPECT_NEAR(static_cast<double>(below) / values.size(), static_cast<double>(counted) / values.size(), tolerance)
        << "below " << edge;
    if (b < found.counts.size()) below += found.counts[b];
  }
}

class Distributions : public ::testing::Test {
 protected:
  void SetUp() override {
    SensorModel m;
    m.width = W;
    m.height = H;
    m.seed = 5;
    m.columnSpread = 0;
    m.falloff = 0;
    planted_ = {{{10, 10, 1, 1}, PlantKind::Hot, 40},   {{70, 40, 1, 1}, PlantKind::Hot, 60},
                {{30, 50, 1, 1}, PlantKind::Dead, 0},   {{50, 0, 1, H}, PlantKind::Offset, 2},
                {{0, 21, W, 1}, PlantKind::Offset, -2}, {{80, 12, 1, 1}, PlantKind::Noisy, 12}};
    sensor_ = std::make_unique<SyntheticSensor>(m, planted_);
    analysed_ = AnalyzeSensor(*sensor_, FRAMES, FRAMES);
    ASSERT_TRUE(analysed_.ok) << analysed_.error;
    measured_ = Measure(*sensor_);
  }

  std::vector<PlantedDefect> planted_;
  std::unique_ptr<SyntheticSensor> sensor_;
  Analysed analysed_;
  Stacks measured_;
};

TEST_F(Distributions, DarkDeviationsCountEveryPixelInTheShapeCountedHere) {
  const DeviationDistribution& d = analysed_.report.dark.deviations;
  const std::vector<double> mine = Deviations(measured_.darkMean);
  // One unit is the mean image's spread: the fixed spread and the read noise over the frames.
  const SensorModel& m = sensor_->Model();
  EXPECT_NEAR(d.unit, std::sqrt(m.dsnu * m.dsnu + m.readNoise * m.readNoise / FRAMES), 0.15 * d.unit);
  ExpectSameShape(d.histogram, mine, 0.03);
  EXPECT_DOUBLE_EQ(d.threshold, 6.0);
  // Beyond the threshold: the two hot pixels, and (the noisy pixel's mean wanders) perhaps it too.
  const auto high = std::count_if(mine.begin(), mine.end(), [&](double v) { return v > 1.5 * d.threshold; });
  EXPECT_GE(high, 2);
  EXPECT_GE(d.beyondHigh, static_cast<std::uint64_t>(high));
  EXPECT_LE(d.beyondHigh, static_cast<std::uint64_t>(std::count_if(mine.begin(), mine.end(),
                                                                   [&](double v) { return v > d.threshold / 1.5; })));
  EXPECT_LE(d.beyondLow, static_cast<std::uint64_t>(std::count_if(mine.begin(), mine.end(),
                                                                  [&](double v) { return v < -d.threshold / 1.5; })));
}

TEST_F(Distributions, FlatDeviationsAndTheDeadPixelBeyondTheLowerThreshold) {
  ASSERT_TRUE(analysed_.report.flat);
  const DeviationDistribution& d = analysed_.report.flat->deviations;
  const std::vector<double> mine = Deviations(measured_.response);
  ExpectSameShape(d.histogram, mine, 0.03);
  EXPECT_GE(d.beyondLow, 1u);
  EXPECT_LE(d.beyondLow, static_cast<std::uint64_t>(std::count_if(mine.begin(), mine.end(),
                                                                  [&](double v) { return v < -d.threshold / 1.5; })));
  // The dead pixel is far beyond any bin.
  EXPECT_GE(d.histogram.below, 1u);
}

TEST_F(Distributions, TemporalSpreadsBinnedAsCountedHere) {
  const TemporalNoise& t = analysed_.report.temporal;
  ASSERT_TRUE(t.measured);
  const ValueHistogram& h = t.spreads;
  ASSERT_EQ(h.Total(), static_cast<std::uint64_t>(W) * H);
  std::vector<std::uint64_t> mine(h.counts.size());
  std::uint64_t above = 0, beyond = 0;
  for (const double s : measured_.darkSpread) {
    const double at = (s - h.lower) / h.binWidth;
    if (at >= static_cast<double>(mine.size())) {
      ++above;
    } else {
      ++mine[static_cast<std::size_t>(at)];
    }
    beyond += s > t.threshold;
  }
  // Summed in another order: a pixel on a bin's very edge may fall either side.
  std::uint64_t moved = 0;
  for (std::size_t b = 0; b < mine.size(); ++b) {
    moved +=
        static_cast<std::uint64_t>(std::llabs(static_cast<long long>(mine[b]) - static_cast<long long>(h.counts[b])));
  }
  EXPECT_LE(moved, 2u);
  EXPECT_EQ(h.above, above);
  EXPECT_EQ(t.beyond, beyond);
  EXPECT_GE(beyond, 1u);  // the noisy pixel
}

// Column and row means as counted here. The finder's are less a smooth
// surface, which on a flat sensor is its level and a gentle wave of the
// noise: neighbours differ alike, and every mean is near, less the level.
void ExpectLineMeans(const std::vector<float>& found, const std::vector<double>& image, bool columns, double tolerance,
                     std::int32_t line, double offset) {
  const std::uint32_t n = columns ? W : H, along = columns ? H : W;
  ASSERT_EQ(found.size(), n);
  std::vector<double> mine(n), theirs(found.begin(), found.end());
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j < along; ++j) {
      mine[i] += image[columns ? static_cast<std::size_t>(j) * W + i : static_cast<std::size_t>(i) * W + j];
    }
    mine[i] /= along;
  }
  const double myLevel = Median(mine), theirLevel = Median(theirs);
  for (std::uint32_t i = 0; i < n; ++i) {
    EXPECT_NEAR(theirs[i] - theirLevel, mine[i] - myLevel, 4 * tolerance) << (columns ? "column " : "row ") << i;
    if (i > 0) {
      EXPECT_NEAR(theirs[i] - theirs[i - 1], mine[i] - mine[i - 1], tolerance) << (columns ? "column " : "row ") << i;
    }
  }
  if (line >= 0) {
    EXPECT_NEAR(theirs[static_cast<std::size_t>(line)] - theirLevel, offset, 0.2 * std::fabs(offset));
  }
}

TEST_F(Distributions, LineMeansAsCountedHereWithThePlantedLinesStandingOut) {
  const SensorModel& m = sensor_->Model();
  const ImageNoise& dark = analysed_.report.dark;
  ExpectLineMeans(dark.means.columns, measured_.darkMean, true, 0.5, 50, 2 * m.readNoise);
  ExpectLineMeans(dark.means.rows, measured_.darkMean, false, 0.5, 21, -2 * m.readNoise);
  // The flat's means are fractions of the response: the response's own, over its level.
  std::vector<double> relative = measured_.response;
  const double level = Median(relative);
  for (double& r : relative) r = r / level - 1;
  ExpectLineMeans(analysed_.report.flat->means.columns, relative, true, 5e-4, -1, 0);
  ExpectLineMeans(analysed_.report.flat->means.rows, relative, false, 5e-4, -1, 0);
}

}  // namespace
