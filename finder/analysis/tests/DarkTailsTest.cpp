// A dark's defects are bright; read noise with heavy tails (pixels that flip
// between levels) is as heavy below as above. Planted both ways on a dark
// mean of normal noise, judged by the dark's own low tail.
#include <gtest/gtest.h>

#include <random>

#include "finder/analysis/MeanImageAnalysis.h"

namespace {

constexpr std::uint32_t W = 256, H = 256;

struct Outcome {
  std::size_t hot = 0, low = 0;
  ImageNoise noise;
};

// Lone pixels 12 spreads above and below a dark of spread 1, on a grid that
// keeps them apart.
Outcome Judge(int above, int below) {
  std::mt19937 random(7);
  std::normal_distribution<float> normal(100.0f, 1.0f);
  std::vector<float> image(static_cast<std::size_t>(W) * H);
  for (float& v : image) v = normal(random);
  int placed = 0;
  for (std::uint32_t y = 8; y < H - 8 && placed < above + below; y += 12)
    for (std::uint32_t x = 8; x < W - 8 && placed < above + below; x += 12, ++placed)
      image[static_cast<std::size_t>(y) * W + x] += placed < above ? 12.0f : -12.0f;
  PixelMarks marks(image.size(), 0);
  std::vector<PixelDetection> pixels;
  std::vector<LineDetection> lines;
  Outcome o;
  ImageOptions oneFrame;
  oneFrame.judgeTails = true;
  EXPECT_TRUE(
      AnalyzeImage(image, W, H, ImageKind::Dark, 6.0, 0.1, {}, 1u << 16, marks, pixels, lines, o.noise, oneFrame));
  for (const PixelDetection& p : pixels) ++(p.kind == FindKind::Hot ? o.hot : o.low);
  return o;
}

TEST(DarkTailsTest, TailsAsHeavyBelowAsAboveGiveNoEntries) {
  const Outcome o = Judge(40, 35);
  EXPECT_TRUE(o.noise.tailsAreNoise);
  EXPECT_EQ(o.hot + o.low, 0u);
  EXPECT_EQ(o.noise.tailHigh, 40u);
  EXPECT_EQ(o.noise.tailLow, 35u);
}

TEST(DarkTailsTest, HotPixelsBeyondALightLowTailAreEntries) {
  for (const int below : {0, 3, 12}) {
    const Outcome o = Judge(40, below);
    EXPECT_FALSE(o.noise.tailsAreNoise) << below;
    EXPECT_EQ(o.hot, 40u) << below;
    EXPECT_EQ(o.low, static_cast<std::size_t>(below)) << below;
  }
}

}  // namespace
