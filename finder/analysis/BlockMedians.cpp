/*
 * Reads the block medians back at single pixels: Locate turns a position into a block and a
 * weight, once per axis; At blends the medians around the pixel, and RowLowest takes the smallest
 * blend along a row.
 */
#include "finder/analysis/BlockMedians.h"

BlockMedians::Between BlockMedians::Locate(double p, std::uint32_t blocks, std::uint32_t size) {
  const double block = static_cast<double>(size) / blocks;
  // With 128 pixels in 2 blocks, p = 63 gives 63.5 / 64 - 0.5 = 0.49: block 0, with weight 0.49
  // for block 1.
  const double at = (p + 0.5) / block - 0.5;  // in block centres
  if (at <= 0) return {0, 0.0};
  if (at >= blocks - 1) return {blocks - 1, 0.0};
  const auto lower = static_cast<std::uint32_t>(at);
  return {lower, at - lower};
}

double BlockMedians::At(std::uint32_t x, std::uint32_t y) const {
  const Between v = Locate(y, rows_, height_), h = Locate(x, columns_, width_);
  // At the last block the neighbour's index is held in range; its weight is 0 there, so the
  // repeated block changes nothing.
  const std::uint32_t down = std::min(v.lower + 1, rows_ - 1), right = std::min(h.lower + 1, columns_ - 1);
  const double left = (1 - v.weight) * Block(h.lower, v.lower) + v.weight * Block(h.lower, down);
  const double other = (1 - v.weight) * Block(right, v.lower) + v.weight * Block(right, down);
  return (1 - h.weight) * left + h.weight * other;
}

double BlockMedians::RowLowest(std::uint32_t y) const {
  // Along the row the figure runs between its values at the blocks' centres.
  const Between v = Locate(y, rows_, height_);
  const std::uint32_t down = std::min(v.lower + 1, rows_ - 1);
  double lowest = (1 - v.weight) * Block(0, v.lower) + v.weight * Block(0, down);
  for (std::uint32_t bx = 1; bx < columns_; ++bx)
    lowest = std::min(lowest, (1 - v.weight) * Block(bx, v.lower) + v.weight * Block(bx, down));
  return lowest;
}
