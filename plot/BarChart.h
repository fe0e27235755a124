// One horizontal bar split into parts (such as a budget's kept, added and
// left units), to scale against the whole, with a legend naming each part
// and its amount.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/Axes.h"
#include "plot/Histogram.h"

struct BarPart {
  std::string label;
  double value = 0;
  std::string colour;  // fill, e.g. "#3b6ea5"
};

struct BarChartPlot {
  AxisLabels labels;  // x: the unit of the whole
  std::vector<BarPart> parts;
  // A limit the parts are measured against (a budget): marked with its
  // label, and the axis ends there unless the parts run past it.
  std::optional<PlotMarker> limit;
};

std::string DrawBarChart(const BarChartPlot& plot);
