/*
 * Finds shadows that shifted or changed size between neighbouring apertures. The series are
 * ordered by f-number, each wide shadow is paired with the nearest overlapping narrow one, and the
 * pair is kept if Moved says so.
 */
#include "finder/series/ApertureDust.h"

#include <algorithm>
#include <cmath>

namespace {

// A shadow's centre and size are measured to about a pixel; beyond these it
// moved or changed size.
constexpr double MOVE_PIXELS = 2.0;
constexpr double MOVE_SHARE = 0.1;  // of the diameter
constexpr double SIZE_PIXELS = 2.0;
constexpr double SIZE_SHARE = 0.15;

bool Moved(const DustShadow& a, const DustShadow& b) {
  // The larger diameter sets both limits. For 30 and 40 pixels across, a move must exceed 4 pixels
  // or a size change 6, so the difference of 10 is enough; small shadows fall back to the 2 pixel
  // floors.
  const double across = std::max(a.diameter, b.diameter);
  return std::hypot(a.x - b.x, a.y - b.y) > std::max(MOVE_PIXELS, MOVE_SHARE * across) ||
         std::fabs(a.diameter - b.diameter) > std::max(SIZE_PIXELS, SIZE_SHARE * across);
}

}  // namespace

std::vector<CertainDust> CompareApertures(const std::vector<ApertureShadows>& series) {
  std::vector<const ApertureShadows*> sorted;
  for (const ApertureShadows& s : series) sorted.push_back(&s);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ApertureShadows* a, const ApertureShadows* b) { return a->fNumber < b->fNumber; });
  std::vector<CertainDust> certain;
  // Adding to k, not subtracting from the size, keeps an empty list from wrapping round.
  for (std::size_t k = 0; k + 1 < sorted.size(); ++k) {
    const ApertureShadows& wide = *sorted[k];
    const ApertureShadows& narrow = *sorted[k + 1];
    if (wide.fNumber == narrow.fNumber) continue;
    for (const DustShadow& a : wide.shadows) {
      const DustShadow* nearest = nullptr;
      double best = 0;
      for (const DustShadow& b : narrow.shadows) {
        const double d = std::hypot(a.x - b.x, a.y - b.y);
        // Overlapping discs: the same dust, if any.
        if (d >= (a.diameter + b.diameter) / 2 || (nearest && d >= best)) continue;
        nearest = &b;
        best = d;
      }
      if (nearest && Moved(a, *nearest)) certain.push_back({a, *nearest, wide.fNumber, narrow.fNumber});
    }
  }
  return certain;
}
