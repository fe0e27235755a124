// The residuals of a dark image made alone are those the whole analysis
// leaves, whatever flags the lent marks already carry: the exposure series
// makes its offsets' residuals on the run's own marks, which must neither
// change them nor lose a flag of the run's.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "finder/analysis/MeanImageAnalysis.h"

namespace {

constexpr std::uint32_t W = 96, H = 64;

struct Case {
  const char* name;
  float noise;  // the image's spread; tiny, the floor sets the masks
  double sigma, floor;
};

// A tilted level with noise, two hot pixels, a bright column and a dim row,
// and a faint pixel and column that only the floor's masks leave out.
std::vector<float> DarkImage(float noise) {
  std::mt19937 random(11);
  std::normal_distribution<float> spread(0.0f, noise);
  std::vector<float> image(std::size_t{W} * H);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      image[std::size_t{y} * W + x] =
          500.0f + 0.7f * static_cast<float>(x) - 0.3f * static_cast<float>(y) + spread(random);
  image[std::size_t{10} * W + 20] += 400;
  image[std::size_t{40} * W + 70] += 90;
  for (std::uint32_t y = 5; y < 50; ++y) image[std::size_t{y} * W + 33] += 25;
  for (std::uint32_t x = 0; x < W; ++x) image[std::size_t{57} * W + x] -= 20;
  image[std::size_t{25} * W + 60] += 4;
  for (std::uint32_t y = 30; y < 45; ++y) image[std::size_t{y} * W + 12] += 3;
  return image;
}

class DarkImageResidualsCase : public testing::TestWithParam<Case> {};

TEST_P(DarkImageResidualsCase, AreTheWholeAnalysisOnesAndKeepTheRunsFlags) {
  const Case c = GetParam();
  const std::vector<float> image = DarkImage(c.noise);

  std::vector<float> analysed = image;
  PixelMarks fresh(analysed.size(), 0);
  std::vector<PixelDetection> pixels;
  std::vector<LineDetection> lines;
  ImageNoise noise;
  ASSERT_TRUE(
      AnalyzeImage(analysed, W, H, ImageKind::Dark, c.sigma, c.floor, {}, SIZE_MAX, fresh, pixels, lines, noise));
  ASSERT_FALSE(pixels.empty());  // something stood out, so the masks mattered

  // Marks a run has by then: every flag somewhere, stale masks included.
  PixelMarks lent(image.size());
  for (std::size_t i = 0; i < lent.size(); ++i) lent[i] = static_cast<std::uint8_t>((i * 37 + i / W) % 64);
  const PixelMarks before = lent;
  std::vector<float> alone = image;
  DarkImageResiduals(alone, W, H, c.sigma, c.floor, lent);

  EXPECT_EQ(alone, analysed);
  const std::uint8_t masks = mark::MASKED | mark::ROUGH_MASKED;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < lent.size(); ++i) {
    differing += (lent[i] & ~masks) != (before[i] & ~masks);
    differing += (lent[i] & masks) != (fresh[i] & mark::MASKED);
  }
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Finder, DarkImageResidualsCase,
                         testing::Values(Case{"noisy", 3.0f, 5.0, 2.0}, Case{"clean", 0.05f, 5.0, 2.0},
                                         Case{"lowSigma", 3.0f, 3.0, 0.5}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
