// Draws one plot described on standard input, its SVG to standard output:
//   histogram|profile|bar
//   title TEXT / xlabel TEXT / ylabel TEXT
//   lower L / width W / counts C... / below N / above N       (histogram)
//   values V...                                                (profile)
//   marker VALUE LABEL / mark POSITION LABEL / level VALUE LABEL
//   part VALUE COLOUR LABEL / limit VALUE LABEL                (bar)
#include <iostream>
#include <sstream>
#include <string>

#include "plot/BarChart.h"
#include "plot/Histogram.h"
#include "plot/Profile.h"

namespace {

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

}  // namespace

int main() {
  std::string kind;
  std::getline(std::cin, kind);
  HistogramPlot histogram;
  ProfilePlot profile;
  BarChartPlot bar;
  AxisLabels labels;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    double value = 0;
    if (key == "title") labels.title = Rest(in);
    if (key == "xlabel") labels.x = Rest(in);
    if (key == "ylabel") labels.y = Rest(in);
    if (key == "lower") in >> histogram.data.lower;
    if (key == "width") in >> histogram.data.binWidth;
    if (key == "below") in >> histogram.data.below;
    if (key == "above") in >> histogram.data.above;
    if (key == "counts") {
      for (std::uint64_t c; in >> c;) histogram.data.counts.push_back(c);
    }
    if (key == "values") {
      while (in >> value) profile.values.push_back(value);
    }
    if (key == "marker" && in >> value) histogram.markers.push_back({value, Rest(in)});
    if (key == "mark" && in >> value) profile.marks.push_back({value, Rest(in)});
    if (key == "level" && in >> value) profile.levels.push_back({value, Rest(in)});
    std::string colour;
    if (key == "part" && in >> value >> colour) bar.parts.push_back({Rest(in), value, colour});
    if (key == "limit" && in >> value) bar.limit = PlotMarker{value, Rest(in)};
  }
  histogram.labels = profile.labels = bar.labels = labels;
  histogram.unit = "pixels";
  if (kind == "histogram") std::cout << DrawHistogram(histogram);
  if (kind == "profile") std::cout << DrawProfile(profile);
  if (kind == "bar") std::cout << DrawBarChart(bar);
  return kind == "histogram" || kind == "profile" || kind == "bar" ? 0 : 2;
}
