// A low-order polynomial surface through an image's block medians: the
// light's fall-off toward the corners and slow shading, which the local
// tests must not take for defects. Medians of blocks ignore defects, lines
// and clusters; a second fit leaves out blocks the first one missed by far.
#pragma once

#include <cstdint>
#include <vector>

class SmoothSurface {
 public:
  static SmoothSurface Fit(const float* image, std::uint32_t width, std::uint32_t height);

  // The surface's values along row y (width values).
  void EvaluateRow(std::uint32_t y, float* out) const;

 private:
  int degree_ = 0;
  std::vector<double> coefficients_;  // term (i, j) for x^i y^j, i + j <= degree, i-major
  std::vector<double> u_;             // each column's normalised x
  std::uint32_t height_ = 0;
};
