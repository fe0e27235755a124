/*
 * Reduces an image to a grid of block medians, fits a polynomial in x and y to them by least
 * squares, and evaluates it one row at a time. Positions are scaled to -1..1 across the image, in
 * the same way for the fit and the evaluation. The order in which Terms lists the powers is the
 * order of the coefficients, and EvaluateRow walks them with loops of its own, so the two must
 * change together.
 */
#include "finder/analysis/SmoothSurface.h"

#include <algorithm>
#include <cmath>

#include "finder/analysis/RobustStats.h"

namespace {

constexpr std::uint32_t BLOCKS = 16;         // per side, fewer on small frames
constexpr std::uint32_t BLOCK_SAMPLES = 16;  // per side of a block
constexpr int MAX_DEGREE = 4;
constexpr double OUTLIER_SPREADS = 4.0;

struct BlockMedian {
  double u = 0, v = 0, value = 0;
};

// The first pixel maps to -1 and the last to 1: position 3 of 5 gives (6 - 4) / 4 = 0.5. A side of
// one pixel gives 0 instead of dividing by zero.
double Normalised(double position, std::uint32_t size) {
  return size > 1 ? (2.0 * position - (size - 1)) / (size - 1) : 0.0;
}

// Degree 1 has 3 terms, degree 4 has 15.
constexpr int TermCount(int degree) { return (degree + 1) * (degree + 2) / 2; }

void Terms(double u, double v, int degree, double* out) {
  int t = 0;
  double ui = 1;
  for (int i = 0; i <= degree; ++i, ui *= u) {
    double vj = 1;
    for (int j = 0; i + j <= degree; ++j, vj *= v) out[t++] = ui * vj;
  }
}

// Least squares by the normal equations, solved with partial pivoting.
bool SolveLeastSquares(const std::vector<BlockMedian>& blocks, const std::vector<bool>& use, int degree,
                       std::vector<double>& coefficients) {
  const int n = TermCount(degree);
  // n rows of n + 1: the last column holds the right-hand side, so row swaps and elimination carry
  // it along.
  std::vector<double> a(static_cast<std::size_t>(n * (n + 1)), 0.0);
  std::vector<double> terms(static_cast<std::size_t>(n));
  int used = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (!use[b]) continue;
    ++used;
    Terms(blocks[b].u, blocks[b].v, degree, terms.data());
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) a[r * (n + 1) + c] += terms[r] * terms[c];
      a[r * (n + 1) + n] += terms[r] * blocks[b].value;
    }
  }
  if (used < n) return false;
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r * (n + 1) + col]) > std::fabs(a[pivot * (n + 1) + col])) pivot = r;
    }
    // The blocks in use cannot tell the terms apart; Fit then tries a lower degree, or keeps its
    // first fit.
    if (std::fabs(a[pivot * (n + 1) + col]) < 1e-12) return false;
    for (int c = 0; c <= n; ++c) std::swap(a[col * (n + 1) + c], a[pivot * (n + 1) + c]);
    // Clearing above the diagonal as well as below leaves one unknown per row, so no back
    // substitution is needed.
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r * (n + 1) + col] / a[col * (n + 1) + col];
      for (int c = col; c <= n; ++c) a[r * (n + 1) + c] -= f * a[col * (n + 1) + c];
    }
  }
  coefficients.resize(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) coefficients[r] = a[r * (n + 1) + n] / a[r * (n + 1) + r];
  return true;
}

double Evaluate(const std::vector<double>& coefficients, int degree, double u, double v) {
  double terms[TermCount(MAX_DEGREE)];
  Terms(u, v, degree, terms);
  double sum = 0;
  for (int t = 0; t < TermCount(degree); ++t) sum += coefficients[t] * terms[t];
  return sum;
}

}  // namespace

SmoothSurface SmoothSurface::Fit(const float* image, std::uint32_t width, std::uint32_t height) {
  // No more blocks than pixels on a side, so each block has at least one sample to take a median
  // and a mean position of.
  const std::uint32_t gx = std::min(BLOCKS, width);
  const std::uint32_t gy = std::min(BLOCKS, height);
  std::vector<BlockMedian> blocks;
  std::vector<float> sample;
  for (std::uint32_t by = 0; by < gy; ++by) {
    const std::uint32_t y0 = by * height / gy, y1 = (by + 1) * height / gy;
    // A block 40 rows high gets a step of 2 and gives 20 rows; one under 32 is read in full.
    const std::uint32_t stepY = std::max(1u, (y1 - y0) / BLOCK_SAMPLES);
    for (std::uint32_t bx = 0; bx < gx; ++bx) {
      const std::uint32_t x0 = bx * width / gx, x1 = (bx + 1) * width / gx;
      const std::uint32_t stepX = std::max(1u, (x1 - x0) / BLOCK_SAMPLES);
      sample.clear();
      double sumX = 0, sumY = 0;
      for (std::uint32_t y = y0; y < y1; y += stepY) {
        for (std::uint32_t x = x0; x < x1; x += stepX) {
          sample.push_back(image[static_cast<std::size_t>(y) * width + x]);
          sumX += x;
          sumY += y;
        }
      }
      const double n = static_cast<double>(sample.size());
      // The samples' mean position stands for the block, as the steps may stop short of its far
      // edge.
      blocks.push_back({Normalised(sumX / n, width), Normalised(sumY / n, height), MedianOf(sample)});
    }
  }

  SmoothSurface surface;
  surface.height_ = height;
  surface.u_.resize(width);
  for (std::uint32_t x = 0; x < width; ++x) surface.u_[x] = Normalised(x, width);

  std::vector<bool> use(blocks.size(), true);
  // Powers up to n - 1 need n distinct positions, so a side of 3 blocks allows degree 2 at the
  // most.
  int degree = std::min<int>({MAX_DEGREE, static_cast<int>(gx) - 1, static_cast<int>(gy) - 1});
  while (degree > 0 && !SolveLeastSquares(blocks, use, degree, surface.coefficients_)) --degree;
  // With no slope to fit, the surface is one constant, the median of the block medians.
  if (degree == 0) {
    std::vector<float> values;
    for (const BlockMedian& b : blocks) values.push_back(static_cast<float>(b.value));
    surface.coefficients_.assign(1, MedianOf(values));
    return surface;
  }
  surface.degree_ = degree;

  std::vector<float> residuals;
  for (const BlockMedian& b : blocks) {
    residuals.push_back(static_cast<float>(b.value - Evaluate(surface.coefficients_, degree, b.u, b.v)));
  }
  // A copy, because RobustSpread overwrites its input and the residuals are compared with the
  // limit below.
  std::vector<float> spread = residuals;
  const double limit = OUTLIER_SPREADS * std::max(RobustSpread(spread), 1e-9);
  for (std::size_t b = 0; b < blocks.size(); ++b) use[b] = std::fabs(residuals[b]) <= limit;
  std::vector<double> refit;
  // The refit has the same degree, so degree_ still fits its coefficients; if too few blocks are
  // left, the first fit stands.
  if (SolveLeastSquares(blocks, use, degree, refit)) surface.coefficients_ = refit;
  return surface;
}

void SmoothSurface::EvaluateRow(std::uint32_t y, float* out) const {
  const double v = Normalised(y, height_);
  // Coefficients of the polynomial in x along this row, highest power first.
  double row[MAX_DEGREE + 1] = {};
  int t = 0;
  // row[i] gathers the terms in u^i with v already worked in, so each pixel costs at most four
  // multiplications.
  for (int i = 0; i <= degree_; ++i) {
    double vj = 1;
    for (int j = 0; i + j <= degree_; ++j, vj *= v) row[i] += coefficients_[t++] * vj;
  }
  for (std::size_t x = 0; x < u_.size(); ++x) {
    const double u = u_[x];
    double value = row[degree_];
    for (int i = degree_ - 1; i >= 0; --i) value = value * u + row[i];
    out[x] = static_cast<float>(value);
  }
}
