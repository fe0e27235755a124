#include "finder/BlockMedians.h"

namespace {

// Where position p (a pixel's centre) falls between the centres of blocks:
// the lower block and the weight of the upper one.
struct Between {
  std::uint32_t lower;
  double weight;
};

Between Locate(double p, std::uint32_t blocks, std::uint32_t size) {
  const double block = static_cast<double>(size) / blocks;
  const double at = (p + 0.5) / block - 0.5;  // in block centres
  if (at <= 0) return {0, 0.0};
  if (at >= blocks - 1) return {blocks - 1, 0.0};
  const auto lower = static_cast<std::uint32_t>(at);
  return {lower, at - lower};
}

}  // namespace

void BlockMedians::Row(std::uint32_t y, float* out) const {
  const Between v = Locate(y, rows_, height_);
  const std::uint32_t upper = std::min(v.lower + 1, rows_ - 1);
  // The row's figure at each block column's centre, then across.
  std::vector<double> across(columns_);
  for (std::uint32_t bx = 0; bx < columns_; ++bx)
    across[bx] = (1 - v.weight) * At(bx, v.lower) + v.weight * At(bx, upper);
  for (std::uint32_t x = 0; x < width_; ++x) {
    const Between h = Locate(x, columns_, width_);
    const std::uint32_t right = std::min(h.lower + 1, columns_ - 1);
    out[x] = static_cast<float>((1 - h.weight) * across[h.lower] + h.weight * across[right]);
  }
}
