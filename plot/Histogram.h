// A histogram with a logarithmic count axis: one bar per non-empty bin, the
// counts outside the bins written at the axis's ends, and vertical marker
// lines (thresholds) with their labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/Axes.h"

struct HistogramData {
  double lower = 0;     // the first bin's lower edge
  double binWidth = 1;  // every bin's
  std::vector<std::uint64_t> counts;
  std::uint64_t below = 0, above = 0;  // values outside the bins
};

struct PlotMarker {
  double value = 0;
  std::string label;
};

struct HistogramPlot {
  AxisLabels labels;
  HistogramData data;
  std::vector<PlotMarker> markers;
  std::string unit;  // of a bar's tooltip, e.g. "pixels"
};

std::string DrawHistogram(const HistogramPlot& plot);
