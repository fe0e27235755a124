/*
 * Works out medians and spreads in the caller's own vector, picks a sampling step, and turns
 * z-scores into variance ratios and back by a cube-root approximation; nothing is kept between
 * calls.
 */
#include "finder/analysis/RobustStats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double MedianOf(std::vector<float>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

double RobustSpread(std::vector<float>& values) {
  const double median = MedianOf(values);
  // Overwrites the values with their deviations, so a caller that needs them afterwards passes a
  // copy.
  for (float& v : values) v = static_cast<float>(std::fabs(v - median));
  return MAD_TO_SIGMA * MedianOf(values);
}

// For 10000 pixels in rows of 100 with 1000 wanted, 10 shares a factor with 100, so the step
// becomes 11.
std::size_t SampleStride(std::size_t count, std::size_t width, std::size_t wanted) {
  std::size_t stride = std::max<std::size_t>(1, count / std::max<std::size_t>(1, wanted));
  if (stride == 1) return 1;
  while (std::gcd(stride, width) != 1) ++stride;
  return stride;
}

// Wilson and Hilferty: (chi2_k / k)^(1/3) is close to normal with mean
// 1 - 2/(9k) and variance 2/(9k).
double VarianceRatioMedian(double k) { return std::pow(1.0 - 2.0 / (9.0 * k), 3.0); }

double VarianceRatioAt(double k, double z) {
  const double spread = std::sqrt(2.0 / (9.0 * k));
  return std::pow(std::max(0.0, 1.0 - 2.0 / (9.0 * k) + z * spread), 3.0);
}

double VarianceRatioZ(double k, double ratio) {
  const double spread = std::sqrt(2.0 / (9.0 * k));
  return (std::cbrt(std::max(0.0, ratio)) - (1.0 - 2.0 / (9.0 * k))) / spread;
}
