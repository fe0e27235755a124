// The local background of each pixel: the mean of the (2r+1) x (2r+1)
// window around it, without the pixel's own column and row and, on request,
// without the pixels marked MASKED, clipped at the borders. Computed row by row with
// running column sums, so it costs a few operations a pixel whatever r is.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/analysis/PixelMarks.h"

class LocalBackground {
 public:
  // marks: null to use every pixel, else the pixels with leftOut are not
  // used. The plane's rows may be overwritten once their background has been
  // taken: the window keeps its own copies.
  LocalBackground(const float* plane, std::uint32_t width, std::uint32_t height, const std::uint8_t* marks, int radius,
                  std::uint8_t leftOut = mark::MASKED);

  // The background of the next row (from row 0 on) into out; the row's own
  // values as they were into values.
  void NextRow(float* out, float* values);

 private:
  const float* plane_;
  std::uint32_t width_, height_;
  const std::uint8_t* marks_;
  int radius_;
  std::uint8_t leftOut_;
  std::int64_t row_ = 0;
  std::int64_t added_ = 0;
  std::vector<float> ring_;  // the last 2r + 2 rows as they were
  std::vector<double> columnSum_;
  std::vector<std::int32_t> columnCount_;

  const float* RingRow(std::int64_t y) const;
  bool Used(std::int64_t y, std::uint32_t x) const;
};

// Subtracts the local background from every pixel, in place. With marks,
// MASKED pixels are left out of every background.
void SubtractLocalBackground(std::vector<float>& plane, std::uint32_t width, std::uint32_t height,
                             const PixelMarks* marks, int radius);

// Marks MASKED the pixels more than limit from their local background and
// clears the mark on the rest. The background is taken twice: of all pixels,
// then without the outliers that found, so that a bad line does not lift its
// neighbours' backgrounds and leave their high pixels out of the rest's.
void MaskOutliers(const std::vector<float>& plane, std::uint32_t width, std::uint32_t height, PixelMarks& marks,
                  int radius, float limit);
