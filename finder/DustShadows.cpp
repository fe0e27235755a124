/*
 * Looks for wide, shallow, soft-edged dips in the residual and divides them out of the caller's
 * image in place. Block medians give the light's level and its noise; a block well below the level
 * seeds a dip, which grows through its neighbours by a looser limit and is screened by depth and
 * width. What passes is measured again on a finer grid, where too steep a rim ends the attempt
 * before a pixel is changed. The block medians are taken once, before the first division, while
 * the fine grid reads the image as earlier divisions left it.
 */
#include "finder/DustShadows.h"

#include <algorithm>
#include <cmath>

#include "finder/RobustStats.h"

namespace {

constexpr std::uint32_t BLOCK = 8;
constexpr double MIN_DEPTH = 0.01;
constexpr double MAX_DEPTH = 0.30;
constexpr double MIN_DIAMETER = 16;
constexpr double SEED_SPREADS = 6;
// Looser than the seed, so that a region found by its dark middle also takes in its fainter rim.
constexpr double GROW_SPREADS = 2;
constexpr double MAX_STEP = 0.7;  // of the depth, from one fine window to the next
constexpr int FINE_RADIUS = 4;    // 9 x 9 windows
constexpr int FINE_STEP = 2;

struct Box {
  std::int64_t x0, y0, x1, y1;  // pixels, x1 and y1 past the end
};

// Keeps a reference to the caller's residual, which Divide writes to. Run sets blocks_ and level_
// before Grow and Divide, which rely on them.
class ShadowFinder {
 public:
  // The grid rounds up, so a partial block at the right or lower edge counts: a width of 20 gives
  // 3 blocks, the last 4 pixels wide.
  ShadowFinder(std::vector<float>& relative, std::uint32_t width, std::uint32_t height)
      : image_(relative), width_(width), height_(height), gw_((width + BLOCK - 1) / BLOCK),
        gh_((height + BLOCK - 1) / BLOCK) {}

  std::vector<DustShadow> Run() {
    std::vector<DustShadow> shadows;
    // A side of 16 pixels or less makes at most two blocks, too few to tell a dip from its
    // surroundings.
    if (gw_ < 3 || gh_ < 3) return shadows;
    BlockMedians();
    std::vector<float> copy = blocks_;
    level_ = MedianOf(copy);
    // The medians' own noise, from neighbours' differences: slow shading
    // left by the surface does not count.
    copy.clear();
    for (std::uint32_t by = 0; by < gh_; ++by)
      for (std::uint32_t bx = 0; bx + 1 < gw_; ++bx)
        copy.push_back(blocks_[static_cast<std::size_t>(by) * gw_ + bx + 1] - blocks_[static_cast<std::size_t>(by) * gw_ + bx]);
    // The difference of two equally noisy medians spreads sqrt(2) times as wide as one of them;
    // the division gives back the spread of a single median.
    const double spread = RobustSpread(copy) / std::sqrt(2.0);
    // With a spread of 0.004 the seed lies 0.024 below the level and the growth limit 0.008 below;
    // with 0.001 the floors decide, 0.01 and 0.005.
    const double seed = level_ - std::max(MIN_DEPTH, SEED_SPREADS * spread);
    const double grow = level_ - std::max(MIN_DEPTH / 2, GROW_SPREADS * spread);
    std::vector<std::uint8_t> seen(blocks_.size(), 0);
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      // Blocks of a rejected region stay seen too, so its other dark blocks do not start it again.
      if (seen[b] || blocks_[b] >= seed) continue;
      Box box{};
      double deepest = 0;
      std::size_t count = 0;
      Grow(b, grow, seen, box, deepest, count);
      const double depth = level_ - deepest;
      // The diameter of a circle with the area of the grown blocks: three blocks give 15.6 pixels
      // and are refused, four give 18.1 and pass.
      const double across = 2.0 * std::sqrt(static_cast<double>(count) * BLOCK * BLOCK / 3.14159265358979);
      if (depth > MAX_DEPTH || across < MIN_DIAMETER) continue;
      DustShadow shadow;
      if (Divide(box, depth, shadow)) shadows.push_back(shadow);
    }
    return shadows;
  }

 private:
  std::vector<float>& image_;
  std::uint32_t width_, height_, gw_, gh_;
  std::vector<float> blocks_;
  double level_ = 0;

  void BlockMedians() {
    blocks_.resize(static_cast<std::size_t>(gw_) * gh_);
    std::vector<float> values;
    for (std::uint32_t by = 0; by < gh_; ++by)
      for (std::uint32_t bx = 0; bx < gw_; ++bx) {
        values.clear();
        for (std::uint32_t y = by * BLOCK; y < std::min(height_, (by + 1) * BLOCK); ++y)
          for (std::uint32_t x = bx * BLOCK; x < std::min(width_, (bx + 1) * BLOCK); ++x)
            values.push_back(image_[static_cast<std::size_t>(y) * width_ + x]);
        blocks_[static_cast<std::size_t>(by) * gw_ + bx] = static_cast<float>(MedianOf(values));
      }
  }

  // The 8-connected blocks below grow from block start.
  void Grow(std::size_t start, double grow, std::vector<std::uint8_t>& seen, Box& box, double& deepest,
            std::size_t& count) {
    std::vector<std::size_t> stack{start};
    seen[start] = 1;
    std::int64_t bx0 = gw_, by0 = gh_, bx1 = -1, by1 = -1;
    deepest = blocks_[start];
    while (!stack.empty()) {
      const std::size_t b = stack.back();
      stack.pop_back();
      ++count;
      const std::int64_t bx = static_cast<std::int64_t>(b % gw_), by = static_cast<std::int64_t>(b / gw_);
      bx0 = std::min(bx0, bx), by0 = std::min(by0, by), bx1 = std::max(bx1, bx), by1 = std::max(by1, by);
      deepest = std::min(deepest, static_cast<double>(blocks_[b]));
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          const std::int64_t nx = bx + dx, ny = by + dy;
          if (nx < 0 || ny < 0 || nx >= gw_ || ny >= gh_) continue;
          const std::size_t n = static_cast<std::size_t>(ny) * gw_ + static_cast<std::size_t>(nx);
          if (seen[n] || blocks_[n] >= grow) continue;
          // Marked when pushed, not when popped: otherwise a block reached from two neighbours
          // would be stacked and counted twice.
          seen[n] = 1;
          stack.push_back(n);
        }
    }
    // A block's margin around it, for the rim.
    box = {std::max<std::int64_t>(0, (bx0 - 1) * BLOCK), std::max<std::int64_t>(0, (by0 - 1) * BLOCK),
           std::min<std::int64_t>(width_, (bx1 + 2) * BLOCK), std::min<std::int64_t>(height_, (by1 + 2) * BLOCK)};
  }

  // Coordinates outside the image read the nearest edge pixel, so windows at the border still hold
  // all 81 values.
  float At(std::int64_t x, std::int64_t y) const {
    x = std::clamp<std::int64_t>(x, 0, width_ - 1);
    y = std::clamp<std::int64_t>(y, 0, height_ - 1);
    return image_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
  }

  // Medians of windows every FINE_STEP pixels over the box, as depths below
  // the level; checks the rim is soft, then divides the shadow out.
  bool Divide(const Box& box, double depth, DustShadow& shadow) {
    // Grid nodes reach to or past the box's end, so the last pixel still lies between two: a box
    // 48 wide gets 25 nodes, at offsets 0, 2 and so on to 48.
    const std::int64_t nx = (box.x1 - box.x0 + FINE_STEP - 1) / FINE_STEP + 1;
    const std::int64_t ny = (box.y1 - box.y0 + FINE_STEP - 1) / FINE_STEP + 1;
    std::vector<float> fine(static_cast<std::size_t>(nx * ny));
    std::vector<float> values;
    for (std::int64_t j = 0; j < ny; ++j)
      for (std::int64_t i = 0; i < nx; ++i) {
        values.clear();
        const std::int64_t cx = box.x0 + i * FINE_STEP, cy = box.y0 + j * FINE_STEP;
        for (std::int64_t y = cy - FINE_RADIUS; y <= cy + FINE_RADIUS; ++y)
          for (std::int64_t x = cx - FINE_RADIUS; x <= cx + FINE_RADIUS; ++x) values.push_back(At(x, y));
        // Only what lies below the level is shadow.
        fine[static_cast<std::size_t>(j * nx + i)] = static_cast<float>(std::min(0.0, MedianOf(values) - level_));
      }
    double step = 0;
    for (std::int64_t j = 0; j < ny; ++j)
      for (std::int64_t i = 0; i < nx; ++i) {
        const float v = fine[static_cast<std::size_t>(j * nx + i)];
        if (i + 1 < nx) step = std::max(step, static_cast<double>(std::fabs(v - fine[static_cast<std::size_t>(j * nx + i + 1)])));
        if (j + 1 < ny) step = std::max(step, static_cast<double>(std::fabs(v - fine[static_cast<std::size_t>((j + 1) * nx + i)])));
      }
    // For a depth of 0.10, a change of 0.08 between nodes two pixels apart refuses the region and
    // 0.05 passes. This must come before the loop below, which alters the image.
    if (step > MAX_STEP * depth) return false;

    double weight = 0, sx = 0, sy = 0, deepest = 0;
    std::size_t half = 0;
    for (std::int64_t y = box.y0; y < box.y1; ++y) {
      const double gy = static_cast<double>(y - box.y0) / FINE_STEP;
      const auto j = std::min<std::int64_t>(static_cast<std::int64_t>(gy), ny - 2);
      const double fy = gy - static_cast<double>(j);
      for (std::int64_t x = box.x0; x < box.x1; ++x) {
        const double gx = static_cast<double>(x - box.x0) / FINE_STEP;
        const auto i = std::min<std::int64_t>(static_cast<std::int64_t>(gx), nx - 2);
        const double fx = gx - static_cast<double>(i);
        const auto F = [&](std::int64_t a, std::int64_t b) { return fine[static_cast<std::size_t>(b * nx + a)]; };
        // Bilinear between the four nodes around the pixel, so the correction has no steps at the
        // nodes' spacing.
        const double shade = (1 - fy) * ((1 - fx) * F(i, j) + fx * F(i + 1, j)) +
                             fy * ((1 - fx) * F(i, j + 1) + fx * F(i + 1, j + 1));
        if (shade >= 0) continue;
        float& r = image_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
        // 1 + r is the response relative to the smooth surface, and 1 + shade the part of the
        // light the shadow lets through. Under a shade of -0.10, a pixel at -0.10 returns to 0,
        // while one at -0.12 becomes 0.88 / 0.90 - 1, about -0.022.
        r = static_cast<float>((1.0 + r) / (1.0 + shade) - 1.0);
        // shade is negative here, so subtracting it adds a positive weight: darker pixels pull the
        // centre more.
        weight -= shade;
        sx -= shade * static_cast<double>(x);
        sy -= shade * static_cast<double>(y);
        deepest = std::min(deepest, shade);
      }
    }
    // Both values are negative, so this counts the nodes deeper than half the greatest depth. Each
    // stands for 2 x 2 pixels: 200 nodes make 800 pixels, a diameter of about 31.9.
    for (float v : fine) half += v < deepest / 2 ? 1 : 0;
    // No pixel was shaded, so none was changed, and the centre below would divide by zero.
    if (weight <= 0) return false;
    shadow.x = sx / weight;
    shadow.y = sy / weight;
    shadow.depth = -deepest;
    shadow.diameter = 2.0 * std::sqrt(static_cast<double>(half) * FINE_STEP * FINE_STEP / 3.14159265358979);
    return true;
  }
};

}  // namespace

// relative holds width x height values, row by row. The shadows come in the order of their first
// seed block, also row by row.
std::vector<DustShadow> RemoveDustShadows(std::vector<float>& relative, std::uint32_t width, std::uint32_t height) {
  return ShadowFinder(relative, width, height).Run();
}
