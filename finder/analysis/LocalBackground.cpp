/*
 * Slides a square window down a plane, keeping a sum and a count for each column, then across each
 * row, so a pixel's mean comes from adding and dropping whole columns. NextRow must be called once
 * for each row, from the top down, because the column sums carry over from one call to the next.
 * SubtractLocalBackground writes into the very plane the window reads, while MaskOutliers leaves
 * the plane alone and runs two windows over it, the second steered by the marks of the first.
 */
#include "finder/analysis/LocalBackground.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The ring holds one row more than the window, because the entering row is copied before the
// leaving one is subtracted. With radius 4, row 5 brings in row 9 and drops row 0: ten slots keep
// both, nine would overwrite row 0 first.
LocalBackground::LocalBackground(const float* plane, std::uint32_t width, std::uint32_t height,
                                 const std::uint8_t* marks, int radius, std::uint8_t leftOut)
    : plane_(plane),
      width_(width),
      height_(height),
      marks_(marks),
      radius_(radius),
      leftOut_(leftOut),
      ring_(static_cast<std::size_t>(2 * radius + 2) * width),
      columnSum_(width, 0.0),
      columnCount_(width, 0) {}

const float* LocalBackground::RingRow(std::int64_t y) const {
  return ring_.data() + static_cast<std::size_t>(y % (2 * radius_ + 2)) * width_;
}

// A pixel's leftOut bit must not change while its row is in the window, or the row would leave
// with other pixels than it entered with.
bool LocalBackground::Used(std::int64_t y, std::uint32_t x) const {
  return marks_ == nullptr || (marks_[static_cast<std::size_t>(y) * width_ + x] & leftOut_) == 0;
}

void LocalBackground::NextRow(float* out, float* values) {
  // The first call takes in rows 0 to radius, later ones a single row, and none once the bottom is
  // reached.
  const std::int64_t last = std::min<std::int64_t>(row_ + radius_, static_cast<std::int64_t>(height_) - 1);
  for (; added_ <= last; ++added_) {
    float* copy = const_cast<float*>(RingRow(added_));
    std::memcpy(copy, plane_ + static_cast<std::size_t>(added_) * width_, width_ * sizeof(float));
    for (std::uint32_t x = 0; x < width_; ++x) {
      if (!Used(added_, x)) continue;
      columnSum_[x] += copy[x];
      ++columnCount_[x];
    }
  }
  const std::int64_t gone = row_ - radius_ - 1;
  if (gone >= 0) {
    // Subtracted from the copy, since the caller may already have overwritten this row of the
    // plane.
    const float* old = RingRow(gone);
    for (std::uint32_t x = 0; x < width_; ++x) {
      if (!Used(gone, x)) continue;
      columnSum_[x] -= old[x];
      --columnCount_[x];
    }
  }

  const float* own = RingRow(row_);
  std::memcpy(values, own, width_ * sizeof(float));
  const std::int64_t w = width_;
  // The window's sums, and those of its part in the pixel's own row.
  double sum = 0, rowSum = 0;
  std::int64_t count = 0, rowCount = 0;
  auto enter = [&](std::int64_t x) {
    sum += columnSum_[x];
    count += columnCount_[x];
    if (Used(row_, static_cast<std::uint32_t>(x))) {
      rowSum += own[x];
      ++rowCount;
    }
  };
  // Column radius is left for the first turn of the main loop to enter.
  for (std::int64_t x = 0; x < std::min<std::int64_t>(radius_, w); ++x) enter(x);
  for (std::int64_t x = 0; x < w; ++x) {
    const std::int64_t entering = x + radius_, leaving = x - radius_ - 1;
    if (entering < w) enter(entering);
    if (leaving >= 0) {
      sum -= columnSum_[leaving];
      count -= columnCount_[leaving];
      if (Used(row_, static_cast<std::uint32_t>(leaving))) {
        rowSum -= own[leaving];
        --rowCount;
      }
    }
    // Without the pixel's own column and row, so that a line's offset is not
    // taken into its own background.
    const bool used = Used(row_, static_cast<std::uint32_t>(x));
    // The pixel lies in both its column and its row, so it is taken off twice and added back once
    // if it was used. With radius 4 and nothing left out, 81 - 9 - 9 + 1 = 64 neighbours remain.
    const double others = sum - columnSum_[x] - rowSum + (used ? own[x] : 0.0);
    const std::int64_t n = count - columnCount_[x] - rowCount + (used ? 1 : 0);
    // With no neighbour left the smooth surface alone is the background.
    out[x] = n > 0 ? static_cast<float>(others / static_cast<double>(n)) : 0.0f;
  }
  ++row_;
}

void SubtractLocalBackground(std::vector<float>& plane, std::uint32_t width, std::uint32_t height,
                             const PixelMarks* marks, int radius) {
  LocalBackground window(plane.data(), width, height, marks ? marks->data() : nullptr, radius);
  std::vector<float> background(width), values(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    window.NextRow(background.data(), values.data());
    float* row = plane.data() + static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) row[x] = values[x] - background[x];
  }
}

void MaskOutliers(const std::vector<float>& plane, std::uint32_t width, std::uint32_t height, PixelMarks& marks,
                  int radius, float limit) {
  // Marks are read ahead of the row being marked: each pass reads one bit and writes another.
  const struct {
    const std::uint8_t* leftOutOf;
    std::uint8_t leftOut, marking;
  } passes[] = {{nullptr, 0, mark::ROUGH_MASKED}, {marks.data(), mark::ROUGH_MASKED, mark::MASKED}};
  std::vector<float> background(width), values(width);
  for (const auto& pass : passes) {
    // Each pass needs a new window, as one cannot go back to row 0.
    LocalBackground window(plane.data(), width, height, pass.leftOutOf, radius, pass.leftOut);
    for (std::uint32_t y = 0; y < height; ++y) {
      window.NextRow(background.data(), values.data());
      std::uint8_t* m = marks.data() + static_cast<std::size_t>(y) * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool outlier = std::fabs(values[x] - background[x]) > limit;
        // Only this pass's bit is rewritten, so stale marks vanish and other flags stay.
        m[x] = static_cast<std::uint8_t>((m[x] & ~pass.marking) | (outlier ? pass.marking : 0));
      }
    }
  }
  for (std::uint8_t& m : marks) m = static_cast<std::uint8_t>(m & ~mark::ROUGH_MASKED);
}
