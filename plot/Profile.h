// A profile: one value per position (a column's or a row's mean), drawn as
// a line over the positions' whole extent (position i spans i to i + 1, so
// the axis ends at the count: a sensor's width or height), with positions
// marked (each with a tooltip) and horizontal reference levels. Longer than the picture is wide, each picture column
// keeps the least and the most of its positions, so no spike is lost.
#pragma once

#include <string>
#include <vector>

#include "plot/Axes.h"
#include "plot/Histogram.h"

struct ProfilePlot {
  AxisLabels labels;
  std::vector<double> values;      // at positions 0, 1, ...
  std::vector<PlotMarker> marks;   // positions, each with its tooltip
  std::vector<PlotMarker> levels;  // horizontal lines, each with its label
};

std::string DrawProfile(const ProfilePlot& plot);
