#include "sim/model/SimCorrection.h"

#include <algorithm>

namespace {

// A line one pixel wide is filled across it; anything else from all around.
struct Directions {
  bool across = false, down = false;
};

Directions DirectionsOf(const DefectRecord& r) {
  if (r.width == 1 && r.height > 1) return {true, false};
  if (r.height == 1 && r.width > 1) return {false, true};
  return {true, true};
}

}  // namespace

SimCorrection::SimCorrection(const std::vector<DefectRecord>& table, std::uint32_t width, std::uint32_t height,
                             ColourFilter filter) {
  std::vector<bool> masked(static_cast<std::size_t>(width) * height, false);
  const auto right = [&](const DefectRecord& r) { return std::min<std::uint32_t>(width, r.x + r.width); };
  const auto bottom = [&](const DefectRecord& r) { return std::min<std::uint32_t>(height, r.y + r.height); };
  for (const DefectRecord& r : table) {
    for (std::uint32_t y = r.y; y < bottom(r); ++y)
      for (std::uint32_t x = r.x; x < right(r); ++x) masked[static_cast<std::size_t>(y) * width + x] = true;
  }
  const std::int64_t step = filter == ColourFilter::None ? 1 : 2;
  const std::int64_t reach = SIM_CORRECTION_REACH;
  // The nearest unmasked pixel of the same colour from (x, y) along (dx, dy).
  const auto nearest = [&](std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy, std::uint32_t& at) {
    for (std::int64_t d = step; d <= reach; d += step) {
      const std::int64_t nx = x + dx * d, ny = y + dy * d;
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) return false;
      const std::size_t i = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
      if (!masked[i]) {
        at = static_cast<std::uint32_t>(i);
        return true;
      }
    }
    return false;
  };
  std::vector<bool> done(masked.size(), false);  // entries may overlap
  for (const DefectRecord& r : table) {
    const Directions directions = DirectionsOf(r);
    for (std::uint32_t y = r.y; y < bottom(r); ++y) {
      for (std::uint32_t x = r.x; x < right(r); ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        if (done[i]) continue;
        done[i] = true;
        Fill fill{static_cast<std::uint32_t>(i), {}, 0};
        const auto look = [&](std::int64_t dx, std::int64_t dy) {
          if (nearest(x, y, dx, dy, fill.from[fill.count])) ++fill.count;
        };
        if (directions.across) look(-1, 0), look(1, 0);
        if (directions.down) look(0, -1), look(0, 1);
        // Where a column and a row of the table cross, or entries close in
        // along the row and the column, the diagonals are left.
        if (fill.count == 0) look(-1, -1), look(1, -1), look(-1, 1), look(1, 1);
        if (fill.count == 0) {
          ++unfilled_;
          continue;
        }
        fills_.push_back(fill);
      }
    }
  }
}

void SimCorrection::Apply(std::vector<std::uint16_t>& frame) const {
  // Every source lies in no entry, so no fill reads a pixel already filled.
  for (const Fill& fill : fills_) {
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < fill.count; ++k) sum += frame[fill.from[k]];
    frame[fill.at] = static_cast<std::uint16_t>((sum + fill.count / 2) / fill.count);
  }
}
