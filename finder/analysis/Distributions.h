// What the report draws that the finding itself need not keep: histograms
// of every pixel's deviation and temporal spread, and the mean of every
// column and row. A few kilobytes of bins, and 4 bytes a column and a row
// per image, filled in passes the analysis makes anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Equal bins over [lower, lower + width x bins), and what falls outside.
struct ValueHistogram {
  double lower = 0, binWidth = 1;
  std::vector<std::uint64_t> counts;
  std::uint64_t below = 0, above = 0;

  ValueHistogram() = default;
  ValueHistogram(double lowerEdge, double width, std::size_t bins) : lower(lowerEdge), binWidth(width), counts(bins) {}
  void Add(double value) {
    const double at = (value - lower) / binWidth;
    if (!(at >= 0)) {
      ++below;  // NaN too: it is no value in range
    } else if (at >= static_cast<double>(counts.size())) {
      ++above;
    } else {
      ++counts[static_cast<std::size_t>(at)];
    }
  }
  std::uint64_t Total() const {
    std::uint64_t total = below + above;
    for (const std::uint64_t c : counts) total += c;
    return total;
  }
};

// Every pixel's deviation from its local background in units of the
// measured spread, and how many pass the threshold on either side.
struct DeviationDistribution {
  double unit = 0;       // the spread: what one unit of the histogram is
  double threshold = 0;  // in the same units
  ValueHistogram histogram;
  std::uint64_t beyondLow = 0, beyondHigh = 0;
};

// Each column's and row's mean once the smooth background is removed (dark:
// frame units; flat: a fraction of the response).
struct LineMeans {
  std::vector<float> columns, rows;
};

// The histogram's half range for a threshold of K units: twice it, at least 10.
double DeviationRange(double threshold);
constexpr double DEVIATION_BIN = 0.25;  // units a bin
