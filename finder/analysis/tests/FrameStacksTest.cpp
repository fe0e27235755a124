// The dark stack's temporal variance against a two-pass reckoning of the same
// samples, for differences up to full scale: a cosmic-ray hit or a flipped
// high bit between frames must neither overflow nor saturate the sums.
#include "finder/analysis/FrameStacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The sample variance of one pixel's values, the mean taken first.
double TwoPassVariance(const std::vector<double>& values) {
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return squares / static_cast<double>(values.size() - 1);
}

TEST(DarkStack, JumpsUpToFullScaleGiveTheirExactVariance) {
  constexpr std::uint32_t WIDTH = 12, FRAMES = 6;
  // Quiet pixels wander by a unit; pixel 3 jumps by 60,000 every frame (its
  // squares pass 2^32 by the third), pixel 7 by 46,341 once (its square
  // alone passes 2^31), pixel 10 between 0 and full scale.
  const auto value = [](std::uint32_t x, std::uint32_t frame) -> std::uint16_t {
    if (x == 3) return frame % 2 ? 60100 : 100;
    if (x == 7) return frame == 4 ? 46341 : 0;
    if (x == 10) return frame % 3 ? 0 : 65535;
    return static_cast<std::uint16_t>(500 + x + (frame + x) % 2);
  };
  DarkStack stack(WIDTH, 1);
  std::vector<std::uint16_t> row(WIDTH);
  for (std::uint32_t frame = 0; frame < FRAMES; ++frame) {
    for (std::uint32_t x = 0; x < WIDTH; ++x) row[x] = value(x, frame);
    stack.AddRow(0, row.data());
    stack.EndFrame();
  }

  PixelMarks marks(WIDTH, 0);
  std::vector<PixelDetection> detections;
  std::vector<PixelVariance> noisy;
  TemporalNoise noise;
  std::vector<float> mean;
  ASSERT_TRUE(stack.Finish(6.0, 100, marks, detections, noisy, noise, mean));

  ASSERT_EQ(noisy.size(), 3u);
  const std::uint32_t jumpers[] = {3, 7, 10};
  for (std::size_t i = 0; i < noisy.size(); ++i) {
    const std::uint32_t x = jumpers[i];
    std::vector<double> values;
    double sum = 0;
    for (std::uint32_t frame = 0; frame < FRAMES; ++frame) {
      values.push_back(value(x, frame));
      sum += value(x, frame);
    }
    EXPECT_EQ(noisy[i].index, x);
    EXPECT_NEAR(noisy[i].variance, TwoPassVariance(values), 1e-6 * TwoPassVariance(values)) << "pixel " << x;
    EXPECT_NEAR(mean[x], sum / FRAMES, 1e-3) << "pixel " << x;
    EXPECT_TRUE(marks[x] & mark::DEFECT);
  }
}

}  // namespace
