#include "finder/analysis/DustShadowRemoval.h"

#include <algorithm>
#include <cmath>

#include "finder/analysis/RobustStats.h"

namespace {

constexpr std::uint32_t BLOCK = 4;
constexpr std::uint32_t SUPER = 16;  // blocks a side of a super-block
constexpr double MIN_DEPTH = 0.01;
constexpr double MAX_DEPTH = 0.35;
constexpr std::size_t MIN_AREA = 36;  // pixels deeper than half the depth
constexpr double SEED_SPREADS = 6;
constexpr double GROW_SPREADS = 2;
constexpr int DEPTH_RADIUS = 3;  // 7 x 7 windows: the depth, which small defects do not move
constexpr int SHADE_RADIUS = 1;  // 3 x 3 windows: each pixel's shade, which follows a sharp rim
constexpr std::int64_t MARGIN = 2 * BLOCK;
// A shade never deeper than the shadow's depth by more than this share of
// it: deeper is a defect under the shadow, not the shadow.
constexpr double SHADE_LIMIT = 1.15;
// Opposite neighbours this many pixel spreads apart make a slope.
constexpr double SLOPE_SPREADS = 4;

// Overlapping shadows: a peak of the distance to the deep part's edge that
// dips by this much before it meets a higher one is a shadow of its own
// (two discs of radius r whose centres are r apart dip by 0.13 r).
constexpr float SPLIT_PIXELS = 1.2f;
constexpr float SPLIT_SHARE = 0.06f;
// ... and whose peak is at least this share of the highest.
constexpr float SPLIT_LEAST = 0.5f;
// Distances measured pixel to edge pixel: parts beyond this are left whole.
constexpr std::size_t MAX_SPLIT_WORK = std::size_t{1} << 26;

constexpr int DIRECTIONS[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

struct Box {
  std::int64_t x0, y0, x1, y1;  // pixels, x1 and y1 past the end
};

// What a region's deep part weighs: its pixels, and the sums of their shade
// (below 0, counted positive) and of their shade times x and y.
struct DeepPart {
  std::size_t half = 0;
  double weight = 0, sx = 0, sy = 0;
};

// The part deeper than half the depth, but for pixels whose window's median
// is low by chance: most of a pixel's 3 x 3 neighbours are in it. Marks the
// pixels deeper than a quarter in shadowed.
DeepPart FindDeepPart(const Box& box, const std::vector<float>& shade, const std::vector<float>& depths, double depth,
                      std::vector<std::uint8_t>& shadowed) {
  const std::int64_t w = box.x1 - box.x0, h = box.y1 - box.y0;
  const auto deep = [&](std::int64_t i, std::int64_t j) {
    return i >= 0 && j >= 0 && i < w && j < h && shade[static_cast<std::size_t>(j * w + i)] < -depth / 2;
  };
  DeepPart part;
  for (std::int64_t j = 0; j < h; ++j)
    for (std::int64_t i = 0; i < w; ++i) {
      int around = 0;
      for (std::int64_t v = j - 1; v <= j + 1; ++v)
        for (std::int64_t u = i - 1; u <= i + 1; ++u) around += deep(u, v) ? 1 : 0;
      const double s = shade[static_cast<std::size_t>(j * w + i)];
      // As 7 x 7 medians see it: a shallow shadow's 3 x 3 shades are too
      // ragged to show its outline.
      shadowed[static_cast<std::size_t>(j * w + i)] = depths[static_cast<std::size_t>(j * w + i)] > depth / 4 ? 1 : 0;
      if (!deep(i, j) || around < 5) continue;
      ++part.half;
      part.weight -= s;
      part.sx -= s * static_cast<double>(box.x0 + i);
      part.sy -= s * static_cast<double>(box.y0 + j);
    }
  return part;
}

// The part that is clearly shadow and a rim's width around it: outside it,
// a window's median is only noise.
std::vector<std::uint8_t> ClearlyShadowed(const std::vector<float>& shade, double depth, std::int64_t w,
                                          std::int64_t h) {
  std::vector<std::uint8_t> inside(shade.size(), 0);
  constexpr int RIM = 2;
  for (std::int64_t j = 0; j < h; ++j)
    for (std::int64_t i = 0; i < w; ++i) {
      if (!(shade[static_cast<std::size_t>(j * w + i)] < -depth / 4)) continue;
      for (std::int64_t v = std::max<std::int64_t>(0, j - RIM); v <= std::min(h - 1, j + RIM); ++v)
        for (std::int64_t u = std::max<std::int64_t>(0, i - RIM); u <= std::min(w - 1, i + RIM); ++u)
          inside[static_cast<std::size_t>(v * w + u)] = 1;
    }
  return inside;
}

// The part's pixels into inside, and the pixels outside it that touch it into edge.
void EdgeAndInside(const std::vector<std::uint8_t>& part, std::int64_t w, std::int64_t h,
                   std::vector<std::int64_t>& edge, std::vector<std::int64_t>& inside) {
  const auto index = [w](std::int64_t i, std::int64_t j) { return static_cast<std::size_t>(j * w + i); };
  for (std::int64_t j = 0; j < h; ++j)
    for (std::int64_t i = 0; i < w; ++i) {
      if (part[index(i, j)]) {
        inside.push_back(j * w + i);
        continue;
      }
      bool touches = false;
      for (std::int64_t v = std::max<std::int64_t>(0, j - 1); v <= std::min(h - 1, j + 1) && !touches; ++v)
        for (std::int64_t u = std::max<std::int64_t>(0, i - 1); u <= std::min(w - 1, i + 1) && !touches; ++u)
          touches = part[index(u, v)] != 0;
      if (touches) edge.push_back(j * w + i);
    }
}

// Each inside pixel's distance to the nearest edge pixel; 0 elsewhere.
std::vector<float> DistancesToEdge(const std::vector<std::int64_t>& inside, const std::vector<std::int64_t>& edge,
                                   std::int64_t w, std::size_t size) {
  std::vector<float> distance(size, 0.0f);
  for (const std::int64_t p : inside) {
    double best = 1e30;
    for (const std::int64_t e : edge) {
      const double dx = static_cast<double>(p % w - e % w), dy = static_cast<double>(p / w - e / w);
      best = std::min(best, dx * dx + dy * dy);
    }
    distance[static_cast<std::size_t>(p)] = static_cast<float>(std::sqrt(best));
  }
  return distance;
}

// The deep part's pixels in basins of the distance, each led by its peak; a
// basin joined to another keeps that one as its parent.
struct Basins {
  std::vector<std::int64_t> basin;  // a pixel's basin's number, -1 before the pixel is reached
  std::vector<std::int64_t> parent;
  std::vector<float> peak;

  std::int64_t Root(std::int64_t b) const {
    while (parent[static_cast<std::size_t>(b)] != b) b = parent[static_cast<std::size_t>(b)];
    return b;
  }
};

// The basins the pixel's reached neighbours are in, each once.
std::vector<std::int64_t> BasinsAround(const Basins& basins, std::int64_t p, std::int64_t w, std::int64_t h) {
  const std::int64_t i = p % w, j = p / w;
  std::vector<std::int64_t> near;
  for (std::int64_t v = std::max<std::int64_t>(0, j - 1); v <= std::min(h - 1, j + 1); ++v)
    for (std::int64_t u = std::max<std::int64_t>(0, i - 1); u <= std::min(w - 1, i + 1); ++u) {
      const std::int64_t b = basins.basin[static_cast<std::size_t>(v * w + u)];
      if (b >= 0 && std::find(near.begin(), near.end(), basins.Root(b)) == near.end()) near.push_back(basins.Root(b));
    }
  return near;
}

// The inside pixels, from the farthest inward: each joins its neighbours'
// basin with the highest peak; a basin whose peak stands too little above
// the meeting joins it too, else it stays apart.
Basins FillBasins(const std::vector<std::int64_t>& inside, const std::vector<float>& distance, std::int64_t w,
                  std::int64_t h) {
  Basins basins;
  basins.basin.assign(distance.size(), -1);
  for (const std::int64_t p : inside) {
    const float here = distance[static_cast<std::size_t>(p)];
    const std::vector<std::int64_t> near = BasinsAround(basins, p, w, h);
    if (near.empty()) {
      basins.basin[static_cast<std::size_t>(p)] = static_cast<std::int64_t>(basins.parent.size());
      basins.parent.push_back(static_cast<std::int64_t>(basins.parent.size()));
      basins.peak.push_back(here);
      continue;
    }
    const std::int64_t highest = *std::max_element(near.begin(), near.end(), [&](std::int64_t a, std::int64_t b) {
      return basins.peak[static_cast<std::size_t>(a)] < basins.peak[static_cast<std::size_t>(b)];
    });
    for (const std::int64_t b : near) {
      const float top = basins.peak[static_cast<std::size_t>(b)];
      if (b != highest && top - here < std::max(SPLIT_PIXELS, SPLIT_SHARE * top))
        basins.parent[static_cast<std::size_t>(b)] = highest;
    }
    basins.basin[static_cast<std::size_t>(p)] = highest;
  }
  return basins;
}

// The basins left apart. A peak far lower than the highest is the ragged
// edge of a shallow shadow's part, not a disc of its own.
std::vector<std::int64_t> SeparateBasins(const Basins& basins) {
  float highest = 0;
  for (std::size_t b = 0; b < basins.parent.size(); ++b) highest = std::max(highest, basins.peak[b]);
  std::vector<std::int64_t> roots;
  for (std::size_t b = 0; b < basins.parent.size(); ++b)
    if (basins.parent[b] == static_cast<std::int64_t>(b) && basins.peak[b] >= SPLIT_LEAST * highest)
      roots.push_back(static_cast<std::int64_t>(b));
  return roots;
}

// Basin r's shadow: its centre where the distance peaks, the deep part's
// diameter from that peak, its own depth.
DustShadow BasinShadow(const Box& box, const Basins& basins, std::int64_t r, const std::vector<std::int64_t>& inside,
                       const std::vector<float>& distance, const std::vector<float>& depths) {
  const std::int64_t w = box.x1 - box.x0;
  const float top = basins.peak[static_cast<std::size_t>(r)];
  double sx = 0, sy = 0, n = 0, deepest = 0;
  for (const std::int64_t p : inside) {
    if (basins.Root(basins.basin[static_cast<std::size_t>(p)]) != r) continue;
    deepest = std::max(deepest, static_cast<double>(depths[static_cast<std::size_t>(p)]));
    if (distance[static_cast<std::size_t>(p)] < top - 0.5f) continue;
    sx += static_cast<double>(box.x0 + p % w);
    sy += static_cast<double>(box.y0 + p / w);
    n += 1;
  }
  DustShadow shadow;
  shadow.x = sx / n;
  shadow.y = sy / n;
  shadow.diameter = 2.0 * top;
  shadow.depth = deepest;
  return shadow;
}

class ShadowFinder {
 public:
  ShadowFinder(std::vector<float>& relative, std::uint32_t width, std::uint32_t height)
      : image_(relative),
        width_(width),
        height_(height),
        gw_((width + BLOCK - 1) / BLOCK),
        gh_((height + BLOCK - 1) / BLOCK) {}

  std::vector<DustShadow> Run() {
    std::vector<DustShadow> shadows;
    if (gw_ < 3 || gh_ < 3) return shadows;
    BlockMedians();
    std::vector<float> copy = blocks_;
    level_ = MedianOf(copy);
    // The medians' own noise, from neighbours' differences: slow shading
    // left by the surface does not count.
    copy.clear();
    for (std::uint32_t by = 0; by < gh_; ++by)
      for (std::uint32_t bx = 0; bx + 1 < gw_; ++bx)
        copy.push_back(blocks_[static_cast<std::size_t>(by) * gw_ + bx + 1] -
                       blocks_[static_cast<std::size_t>(by) * gw_ + bx]);
    const double spread = RobustSpread(copy) / std::sqrt(2.0);
    minDepth_ = std::max(MIN_DEPTH, SEED_SPREADS * spread);
    const double grow = std::max(MIN_DEPTH / 2, GROW_SPREADS * spread);
    LocalLevels();
    std::vector<std::uint8_t> seen(blocks_.size(), 0);
    std::vector<Box> boxes;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (seen[b] || blocks_[b] >= LocalLevel(b) - minDepth_) continue;
      boxes.push_back(Grow(b, grow, seen));
    }
    if (!boxes.empty()) MeasurePixelSpread();
    // Each region's shade is measured on the image as it was: a neighbour's
    // division must not change it.
    std::vector<std::vector<float>> shades;
    std::vector<DustShadow> found;
    std::vector<Box> kept;
    for (const Box& box : boxes) {
      std::vector<float> shade;
      if (!Measure(box, found, shade)) continue;
      kept.push_back(box);
      shades.push_back(std::move(shade));
    }
    for (std::size_t i = 0; i < kept.size(); ++i) DivideOut(kept, shades, i);
    return found;
  }

 private:
  std::vector<float>& image_;
  std::uint32_t width_, height_, gw_, gh_;
  std::vector<float> blocks_;
  double level_ = 0;
  double minDepth_ = 0;  // what a seed block lies below the level
  std::vector<float> superLevels_;
  std::uint32_t sw_ = 0;

  // The level around each block, for seeding and growing: the median of the
  // 5 x 5 super-blocks (each the median of 16 x 16 blocks, 64 pixels a
  // side) around its own. Shading the surface leaves over hundreds of
  // pixels, as a strong fall-off leaves in the corners, moves it; a shadow
  // of dust, a few of those super-blocks at the most, does not.
  void LocalLevels() {
    sw_ = (gw_ + SUPER - 1) / SUPER;
    const std::uint32_t sh = (gh_ + SUPER - 1) / SUPER;
    std::vector<float> medians(static_cast<std::size_t>(sw_) * sh), values;
    for (std::uint32_t sy = 0; sy < sh; ++sy)
      for (std::uint32_t sx = 0; sx < sw_; ++sx) {
        values.clear();
        for (std::uint32_t by = sy * SUPER; by < std::min(gh_, (sy + 1) * SUPER); ++by)
          for (std::uint32_t bx = sx * SUPER; bx < std::min(gw_, (sx + 1) * SUPER); ++bx)
            values.push_back(blocks_[static_cast<std::size_t>(by) * gw_ + bx]);
        medians[static_cast<std::size_t>(sy) * sw_ + sx] = static_cast<float>(MedianOf(values));
      }
    superLevels_.resize(medians.size());
    for (std::uint32_t sy = 0; sy < sh; ++sy)
      for (std::uint32_t sx = 0; sx < sw_; ++sx) {
        values.clear();
        for (std::uint32_t v = sy >= 2 ? sy - 2 : 0; v <= std::min(sh - 1, sy + 2); ++v)
          for (std::uint32_t u = sx >= 2 ? sx - 2 : 0; u <= std::min(sw_ - 1, sx + 2); ++u)
            values.push_back(medians[static_cast<std::size_t>(v) * sw_ + u]);
        superLevels_[static_cast<std::size_t>(sy) * sw_ + sx] = static_cast<float>(MedianOf(values));
      }
  }

  double LocalLevel(std::size_t block) const {
    const std::size_t bx = block % gw_, by = block / gw_;
    return superLevels_[(by / SUPER) * sw_ + bx / SUPER];
  }
  double pixelSpread_ = 0;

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

  // The 8-connected blocks below grow from block start; their pixels' box
  // with a margin for the rim.
  Box Grow(std::size_t start, double grow, std::vector<std::uint8_t>& seen) {
    std::vector<std::size_t> stack{start};
    seen[start] = 1;
    std::int64_t bx0 = gw_, by0 = gh_, bx1 = -1, by1 = -1;
    while (!stack.empty()) {
      const std::size_t b = stack.back();
      stack.pop_back();
      const std::int64_t bx = static_cast<std::int64_t>(b % gw_), by = static_cast<std::int64_t>(b / gw_);
      bx0 = std::min(bx0, bx), by0 = std::min(by0, by), bx1 = std::max(bx1, bx), by1 = std::max(by1, by);
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          const std::int64_t nx = bx + dx, ny = by + dy;
          if (nx < 0 || ny < 0 || nx >= gw_ || ny >= gh_) continue;
          const std::size_t n = static_cast<std::size_t>(ny) * gw_ + static_cast<std::size_t>(nx);
          if (seen[n] || blocks_[n] >= LocalLevel(n) - grow) continue;
          seen[n] = 1;
          stack.push_back(n);
        }
    }
    return {std::max<std::int64_t>(0, bx0 * BLOCK - MARGIN), std::max<std::int64_t>(0, by0 * BLOCK - MARGIN),
            std::min<std::int64_t>(width_, (bx1 + 1) * BLOCK + MARGIN),
            std::min<std::int64_t>(height_, (by1 + 1) * BLOCK + MARGIN)};
  }

  // Whether (x, y) lies between two opposite neighbours (across, down or
  // diagonally) that differ by more than the noise allows: on a rim's slope,
  // not a pixel standing out of its neighbours as a defect does.
  // A neighbour that stands out is passed over for the next pixel beyond
  // it: a line beside a rim must not hide the rim's slope. A pixel that
  // stands out itself is on a slope only between its own neighbours across
  // or down (at the corner of a line and a rim); reaching past them, or
  // diagonally, would take a line's pixel inside a shadow for the rim.
  bool OnASlope(std::int64_t x, std::int64_t y) const {
    const bool out = StandsOut(x, y);
    const double p = At(x, y), margin = pixelSpread_, step = SLOPE_SPREADS * pixelSpread_;
    for (int k = 0; k < (out ? 2 : 4); ++k) {
      const auto& d = DIRECTIONS[k];
      const std::int64_t na = !out && StandsOut(x - d[0], y - d[1]) ? 2 : 1;
      const std::int64_t nb = !out && StandsOut(x + d[0], y + d[1]) ? 2 : 1;
      const double a = At(x - na * d[0], y - na * d[1]), b = At(x + nb * d[0], y + nb * d[1]);
      if (std::fabs(a - b) > step && p >= std::min(a, b) - margin && p <= std::max(a, b) + margin) return true;
    }
    return false;
  }

  // Whether (x, y) lies above or below both its neighbours across or both
  // down by more than the noise and the rim's curvature allow: a pixel, a
  // column or a row, never a shadow, whose rim falls one way across it.
  // Along a small speck's curved rim both neighbours lie farther out, by
  // less than half the slope across the rim. Diagonals are left out: at the
  // corner between a line and a rim, a shadow's pixel lies above both.
  bool StandsOut(std::int64_t x, std::int64_t y) const {
    double lows[2], highs[2], slope = 0;
    for (int k = 0; k < 2; ++k) {
      const double a = At(x - DIRECTIONS[k][0], y - DIRECTIONS[k][1]),
                   b = At(x + DIRECTIONS[k][0], y + DIRECTIONS[k][1]);
      lows[k] = std::min(a, b);
      highs[k] = std::max(a, b);
      slope = std::max(slope, highs[k] - lows[k]);
    }
    const double p = At(x, y), step = SLOPE_SPREADS * pixelSpread_ + slope / 2;
    for (int k = 0; k < 2; ++k)
      if (p < lows[k] - step || p > highs[k] + step) return true;
    return false;
  }

  // Below the level: a pixel's shade, the median of its 3 x 3 window but for
  // the pixels that stand out. A line beside a rim's pixel fills a third of
  // its window with values the shadow does not have, and would move the
  // median by a whole step of the rim.
  double ShadeBelow(std::int64_t x, std::int64_t y, std::vector<float>& values) const {
    values.clear();
    for (std::int64_t v = y - SHADE_RADIUS; v <= y + SHADE_RADIUS; ++v)
      for (std::int64_t u = x - SHADE_RADIUS; u <= x + SHADE_RADIUS; ++u)
        if (!StandsOut(u, v)) values.push_back(At(u, v));
    if (values.size() < 3) return Below(x, y, SHADE_RADIUS, values);
    return MedianOf(values) - level_;
  }

  // A pixel's own spread, from the differences of neighbours across a sample of rows.
  void MeasurePixelSpread() {
    std::vector<float> differences;
    const std::uint32_t rowStep = std::max<std::uint32_t>(1, height_ / 64);
    for (std::uint32_t y = 0; y < height_; y += rowStep)
      for (std::uint32_t x = 0; x + 1 < width_; x += 2)
        differences.push_back(image_[static_cast<std::size_t>(y) * width_ + x + 1] -
                              image_[static_cast<std::size_t>(y) * width_ + x]);
    pixelSpread_ = RobustSpread(differences) / std::sqrt(2.0);
  }

  float At(std::int64_t x, std::int64_t y) const {
    x = std::clamp<std::int64_t>(x, 0, width_ - 1);
    y = std::clamp<std::int64_t>(y, 0, height_ - 1);
    return image_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
  }

  // Below the level: the median of the window of radius r around (x, y).
  double Below(std::int64_t x, std::int64_t y, int r, std::vector<float>& values) const {
    values.clear();
    for (std::int64_t v = y - r; v <= y + r; ++v)
      for (std::int64_t u = x - r; u <= x + r; ++u) values.push_back(At(u, v));
    return MedianOf(values) - level_;
  }

  // Each pixel's depth below the level, as its 7 x 7 window sees it, into
  // depths; the deepest.
  double MeasureDepths(const Box& box, std::vector<float>& depths, std::vector<float>& values) const {
    const std::int64_t w = box.x1 - box.x0;
    double depth = 0;
    for (std::int64_t y = box.y0; y < box.y1; ++y)
      for (std::int64_t x = box.x0; x < box.x1; ++x) {
        const double d = -Below(x, y, DEPTH_RADIUS, values);
        depths[static_cast<std::size_t>((y - box.y0) * w + (x - box.x0))] = static_cast<float>(d);
        depth = std::max(depth, d);
      }
    return depth;
  }

  // Each pixel's shade, never deeper than limit.
  void MeasureShades(const Box& box, double limit, std::vector<float>& shade, std::vector<float>& values) const {
    const std::int64_t w = box.x1 - box.x0;
    for (std::int64_t y = box.y0; y < box.y1; ++y)
      for (std::int64_t x = box.x0; x < box.x1; ++x) {
        const double s = std::clamp(ShadeBelow(x, y, values), limit, 0.0);
        shade[static_cast<std::size_t>((y - box.y0) * w + (x - box.x0))] = static_cast<float>(s);
      }
  }

  // Outside the part that is clearly shadow, no shade; inside it, a pixel
  // on a rim's slope is shaded by its own value.
  void KeepShadeInside(const Box& box, const std::vector<std::uint8_t>& inside, double limit,
                       std::vector<float>& shade) const {
    const std::int64_t w = box.x1 - box.x0, h = box.y1 - box.y0;
    for (std::int64_t j = 0; j < h; ++j)
      for (std::int64_t i = 0; i < w; ++i) {
        float& s = shade[static_cast<std::size_t>(j * w + i)];
        if (!inside[static_cast<std::size_t>(j * w + i)]) {
          s = 0;
        } else if (OnASlope(box.x0 + i, box.y0 + j)) {
          // A median cannot follow a rim steeper than its window: a pixel
          // between its neighbours on a slope is the rim itself.
          s = static_cast<float>(std::clamp(At(box.x0 + i, box.y0 + j) - level_, limit, 0.0));
        }
      }
  }

  // Measures the region in box by the rule; when it is dust, adds its
  // shadows (one, or each of overlapping ones) to shadows and gives its
  // shade at each of the box's pixels (0 or below).
  bool Measure(const Box& box, std::vector<DustShadow>& shadows, std::vector<float>& shade) {
    const std::int64_t w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::vector<float> values;
    std::vector<float> depths(static_cast<std::size_t>(w * h));
    const double depth = MeasureDepths(box, depths, values);
    if (depth > MAX_DEPTH || depth < minDepth_) return false;
    shade.assign(static_cast<std::size_t>(w * h), 0.0f);
    const double limit = -SHADE_LIMIT * depth;
    // Deeper than a quarter: where overlapping shadows meet, the depth adds
    // up, and the shallower one's own part may lie above half of it.
    std::vector<std::uint8_t> shadowed(shade.size(), 0);
    MeasureShades(box, limit, shade, values);
    const DeepPart deep = FindDeepPart(box, shade, depths, depth, shadowed);
    if (deep.half < MIN_AREA || deep.weight <= 0) return false;
    KeepShadeInside(box, ClearlyShadowed(shade, depth, w, h), limit, shade);
    const std::vector<DustShadow> parts = SplitOverlapping(box, shadowed, depths);
    if (parts.size() >= 2) {
      shadows.insert(shadows.end(), parts.begin(), parts.end());
      return true;
    }
    DustShadow shadow;
    shadow.x = deep.sx / deep.weight;
    shadow.y = deep.sy / deep.weight;
    shadow.depth = depth;
    shadow.diameter = 2.0 * std::sqrt(static_cast<double>(deep.half) / 3.14159265358979);
    shadows.push_back(shadow);
    return true;
  }

  // Overlapping shadows make one region whose deep part is a union of
  // discs. Each disc's centre is a peak of the distance to the part's edge
  // (the image's border is no edge: a shadow goes on beyond it); where two
  // discs meet, the distance dips. A peak that dips by at least
  // SPLIT_PIXELS and SPLIT_SHARE of its height before it meets a higher one
  // is a shadow of its own. A ring's deep part has a hole, and its peaks
  // run round it: it is one shadow. No peaks, one peak, or a part too
  // large to measure so: empty.
  std::vector<DustShadow> SplitOverlapping(const Box& box, const std::vector<std::uint8_t>& part,
                                           const std::vector<float>& depths) const {
    const std::int64_t w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::vector<std::int64_t> edge, inside;
    EdgeAndInside(part, w, h, edge, inside);
    if (edge.empty() || inside.size() * edge.size() > MAX_SPLIT_WORK) return {};
    if (HasHole(part, w, h)) return {};
    const std::vector<float> distance = DistancesToEdge(inside, edge, w, part.size());
    // Pixels from the farthest inward.
    std::sort(inside.begin(), inside.end(), [&](std::int64_t a, std::int64_t b) {
      return distance[static_cast<std::size_t>(a)] > distance[static_cast<std::size_t>(b)];
    });
    const Basins basins = FillBasins(inside, distance, w, h);
    const std::vector<std::int64_t> roots = SeparateBasins(basins);
    if (roots.size() < 2) return {};
    std::vector<DustShadow> shadows;
    for (const std::int64_t r : roots) shadows.push_back(BasinShadow(box, basins, r, inside, distance, depths));
    return shadows;
  }

  // Whether the part encloses as many pixels as a shadow's deep part covers at least: a ring's lit centre.
  static bool HasHole(const std::vector<std::uint8_t>& part, std::int64_t w, std::int64_t h) {
    std::vector<std::uint8_t> reached(part.size(), 0);
    std::vector<std::int64_t> stack;
    for (std::int64_t j = 0; j < h; ++j)
      for (std::int64_t i = 0; i < w; ++i)
        if ((i == 0 || j == 0 || i == w - 1 || j == h - 1) && !part[static_cast<std::size_t>(j * w + i)]) {
          reached[static_cast<std::size_t>(j * w + i)] = 1;
          stack.push_back(j * w + i);
        }
    while (!stack.empty()) {
      const std::int64_t p = stack.back();
      stack.pop_back();
      const std::int64_t i = p % w, j = p / w;
      const std::int64_t next[4][2] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const std::size_t k = static_cast<std::size_t>(n[1] * w + n[0]);
        if (part[k] || reached[k]) continue;
        reached[k] = 1;
        stack.push_back(n[1] * w + n[0]);
      }
    }
    // A few pixels a defect or the noise leaves out are no ring's centre.
    std::size_t enclosed = 0;
    for (std::size_t k = 0; k < part.size(); ++k) enclosed += !part[k] && !reached[k] ? 1 : 0;
    return enclosed >= MIN_AREA;
  }

  static float ShadeAt(const Box& box, const std::vector<float>& shade, std::int64_t x, std::int64_t y) {
    if (x < box.x0 || y < box.y0 || x >= box.x1 || y >= box.y1) return 0;
    return shade[static_cast<std::size_t>((y - box.y0) * (box.x1 - box.x0) + (x - box.x0))];
  }

  // Divides shadow k out; a pixel an earlier shadow's box shaded already
  // (boxes of neighbours overlap) is divided once.
  void DivideOut(const std::vector<Box>& boxes, const std::vector<std::vector<float>>& shades, std::size_t k) {
    const Box& box = boxes[k];
    for (std::int64_t y = box.y0; y < box.y1; ++y)
      for (std::int64_t x = box.x0; x < box.x1; ++x) {
        const double s = ShadeAt(box, shades[k], x, y);
        if (s >= 0) continue;
        bool done = false;
        for (std::size_t j = 0; j < k && !done; ++j) done = ShadeAt(boxes[j], shades[j], x, y) < 0;
        if (done) continue;
        float& r = image_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
        r = static_cast<float>((1.0 + r) / (1.0 + s) - 1.0);
      }
  }
};

}  // namespace

std::vector<DustShadow> RemoveDustShadows(std::vector<float>& relative, std::uint32_t width, std::uint32_t height) {
  return ShadowFinder(relative, width, height).Run();
}
