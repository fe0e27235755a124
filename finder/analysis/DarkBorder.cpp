/*
 * Counts the unlit lines inward from each of the four edges, then overwrites those lines in the
 * caller's response with the level of the image beside them. All four counts are taken before the
 * first pixel is changed, and a result that leaves too little image is dropped whole, with the
 * response untouched. The other two functions turn the border into a rectangle and cut entries
 * down to it.
 */
#include "finder/analysis/DarkBorder.h"

#include <algorithm>

#include "finder/analysis/RobustStats.h"

namespace {

constexpr std::uint32_t LINE_SAMPLE = 512;  // pixels a line's median is taken from
constexpr std::size_t EDGE_PIXELS = 5;      // image pixels a border pixel's level is taken from

// Whether line `at` (a column when vertical) answers no light.
bool Unlit(const std::vector<float>& response, std::uint32_t width, std::uint32_t height, bool vertical,
           std::uint32_t at, double level) {
  const std::uint32_t length = vertical ? height : width;
  // A line of 4096 pixels is read at every 8th, giving 512 samples; below 1024 pixels each one is
  // read.
  const std::uint32_t step = std::max<std::uint32_t>(1, length / LINE_SAMPLE);
  std::vector<float> sample;
  for (std::uint32_t i = 0; i < length; i += step)
    sample.push_back(
        response[vertical ? static_cast<std::size_t>(i) * width + at : static_cast<std::size_t>(at) * width + i]);
  return MedianOf(sample) < BORDER_RESPONSE * level;
}

// Unlit lines from one edge inward (from the far edge when `far`).
std::uint32_t UnlitFromEdge(const std::vector<float>& response, std::uint32_t width, std::uint32_t height,
                            bool vertical, bool far, double level) {
  const std::uint32_t count = vertical ? width : height;
  std::uint32_t n = 0;
  while (n < count && Unlit(response, width, height, vertical, far ? count - 1 - n : n, level)) ++n;
  return n >= BORDER_MIN_LINES ? n : 0;
}

}  // namespace

DarkBorder FindDarkBorder(std::vector<float>& response, std::uint32_t width, std::uint32_t height, double level) {
  DarkBorder b;
  // Written as a negation so that a NaN level is refused along with zero and negative ones.
  if (!(level > 0)) return b;
  b.left = UnlitFromEdge(response, width, height, true, false, level);
  b.right = UnlitFromEdge(response, width, height, true, true, level);
  b.top = UnlitFromEdge(response, width, height, false, false, level);
  b.bottom = UnlitFromEdge(response, width, height, false, true, level);
  // At a width of 100, 75 border columns pass and 76 do not. A response unlit throughout counts
  // its full width from both sides and ends here, before the subtractions below could wrap around.
  if (4 * (b.left + b.right) > 3 * width || 4 * (b.top + b.bottom) > 3 * height) return DarkBorder{};
  // nearLevel reads 5 image pixels in a line, which a small sensor may not have left: 12 border
  // columns of 16 pass the share test but leave only 4.
  if (width - b.left - b.right < EDGE_PIXELS || height - b.top - b.bottom < EDGE_PIXELS) return DarkBorder{};
  // Each border pixel takes the median of the 5 image pixels nearest along
  // its row (column): the image's own level there, without its defects.
  std::vector<float> near;
  const auto nearLevel = [&](std::size_t first, std::size_t stride) {
    near.clear();
    for (std::size_t k = 0; k < EDGE_PIXELS; ++k) near.push_back(response[first + k * stride]);
    return static_cast<float>(MedianOf(near));
  };
  const std::size_t w = width;
  for (std::uint32_t y = 0; y < height; ++y) {
    float* row = response.data() + y * w;
    if (b.left) std::fill(row, row + b.left, nearLevel(y * w + b.left, 1));
    if (b.right) std::fill(row + (width - b.right), row + width, nearLevel(y * w + width - b.right - EDGE_PIXELS, 1));
  }
  // Columns come second because this pass also covers the corners: beside a left or right border
  // it reads image rows whose border pixels the row pass has already filled.
  for (std::uint32_t x = 0; x < width; ++x) {
    const float top = b.top ? nearLevel(b.top * w + x, w) : 0.0f;
    const float bottom = b.bottom ? nearLevel((height - b.bottom - EDGE_PIXELS) * w + x, w) : 0.0f;
    for (std::uint32_t y = 0; y < b.top; ++y) response[y * w + x] = top;
    for (std::uint32_t y = height - b.bottom; y < height; ++y) response[y * w + x] = bottom;
  }
  return b;
}

DefectEntry ImageInside(const DarkBorder& b, std::uint32_t width, std::uint32_t height) {
  return {static_cast<std::int32_t>(b.left), static_cast<std::int32_t>(b.top),
          static_cast<std::int32_t>(width - b.left - b.right), static_cast<std::int32_t>(height - b.top - b.bottom)};
}

// With a left border of 8, an entry at x = 2 of width 10 becomes x = 8, width 4. When nothing is
// left the entry keeps its old values.
bool ClipToImage(DefectEntry& e, const DarkBorder& b, std::uint32_t width, std::uint32_t height) {
  const std::int32_t x0 = std::max<std::int32_t>(e.x, static_cast<std::int32_t>(b.left));
  const std::int32_t y0 = std::max<std::int32_t>(e.y, static_cast<std::int32_t>(b.top));
  const std::int32_t x1 = std::min<std::int32_t>(e.x + e.width, static_cast<std::int32_t>(width - b.right));
  const std::int32_t y1 = std::min<std::int32_t>(e.y + e.height, static_cast<std::int32_t>(height - b.bottom));
  if (x1 <= x0 || y1 <= y0) return false;
  e = {x0, y0, x1 - x0, y1 - y0};
  return true;
}
