// What every plot shares: the picture's frame (a viewBox that scales to the
// page's width), the plotting area, and its axes with ticks, tick labels,
// a title and axis labels (with their units).
#pragma once

#include <string>

#include "plot/Scale.h"

// Picture units; at 720 wide the 12-unit text stays readable at 800 px and on A4.
struct PlotBox {
  double width = 720, height = 300;
  double left = 78, right = 24, top = 40, bottom = 52;
  double X0() const { return left; }
  double X1() const { return width - right; }
  double Y0() const { return height - bottom; }  // the bottom of the area
  double Y1() const { return top; }
};

struct AxisLabels {
  std::string title;
  std::string x;  // with the unit, e.g. "deviation (spreads)"
  std::string y;
};

// The opening <svg> element with its accessible title; close with "</svg>\n".
std::string OpenSvg(const PlotBox& box, const std::string& title);

// Frame, grid, ticks and labels of both axes.
std::string DrawAxes(const PlotBox& box, const Scale& x, const Scale& y, const AxisLabels& labels);

// The x axis only, for a plot without a y scale.
std::string DrawXAxis(const PlotBox& box, const Scale& x, const AxisLabels& labels);

// A vertical dashed line across the area at picture x, its label just above
// the area (over no bar or point; the box's top leaves room for it below the
// title), to the side anchor says ("start": right of it, "end": left).
// raise lifts the label by that many picture units (a second row of labels).
std::string DrawVerticalMarker(const PlotBox& box, double x, const std::string& label, const std::string& colour,
                               const std::string& anchor, double raise = 0);
