/*
 * Draws a series of values as one polyline between its reference levels and its marks, in that
 * order, so the marks lie on top. Both scales are settled first from the values and levels, since
 * everything after maps through them. A series too dense for the picture is thinned while it is
 * turned into points.
 */
#include "plot/Profile.h"

#include <algorithm>
#include <cmath>

#include "plot/SvgText.h"

namespace {

constexpr const char* LINE = "#3b6ea5";
constexpr const char* MARK = "#d35400";
constexpr const char* LEVEL = "#c0392b";

std::string Point(double x, double y) { return Coordinate(x) + "," + Coordinate(y) + " "; }

}  // namespace

std::string DrawProfile(const ProfilePlot& plot) {
  const PlotBox box;
  const std::size_t n = plot.values.size();
  // Starting both at 0 keeps zero on the axis whatever the values: a series from 3 to 9 still gets
  // an axis from 0.
  double lo = 0, hi = 0;
  for (const double v : plot.values) lo = std::min(lo, v), hi = std::max(hi, v);
  for (const PlotMarker& l : plot.levels) lo = std::min(lo, l.value), hi = std::max(hi, l.value);
  const Scale x = Scale::Exact(0, n > 0 ? static_cast<double>(n) : 1.0, box.X0(), box.X1(), 8);
  const auto at = [&](std::size_t i) { return x(static_cast<double>(i) + 0.5); };  // the position's middle
  const Scale y = Scale::Linear(lo, hi, box.Y0(), box.Y1(), 6);
  std::string s = OpenSvg(box, plot.labels.title) + DrawAxes(box, x, y, plot.labels);

  for (const PlotMarker& l : plot.levels) {
    const std::string py = Coordinate(y(l.value));
    // The label stands over its line for a level at or above zero and under it for a negative one.
    s += "<g class=\"level\"><line x1=\"" + Coordinate(box.X0()) + "\" x2=\"" + Coordinate(box.X1()) + "\" y1=\"" + py +
         "\" y2=\"" + py + "\" stroke=\"" + LEVEL + "\" stroke-dasharray=\"5 3\"/><text x=\"" +
         Coordinate(box.X1() - 4) + "\" y=\"" + py + "\" dy=\"" + (l.value >= 0 ? "-4" : "13") +
         "\" text-anchor=\"end\" font-family=\"sans-serif\" font-size=\"11\" fill=\"" + LEVEL + "\">" +
         EscapeXml(l.label) + "</text></g>\n";
  }

  std::string points;
  const double columns = box.X1() - box.X0();
  // A column can give two points, so thinning starts only where it saves some: above 2 * 618 =
  // 1236 positions in this box.
  if (static_cast<double>(n) <= 2 * columns) {
    for (std::size_t i = 0; i < n; ++i) points += Point(at(i), y(plot.values[i]));
  } else {
    // Each picture column's positions as their least and most, in the order they come.
    std::size_t i = 0;
    for (int column = 0; i < n; ++column) {
      const double edge = box.X0() + column + 1;
      const std::size_t first = i;
      std::size_t least = i, most = i;
      // Taking the first position whatever the edge makes each pass advance i, so the outer loop
      // ends.
      while (i < n && (at(i) < edge || i == first)) {
        if (plot.values[i] < plot.values[least]) least = i;
        if (plot.values[i] > plot.values[most]) most = i;
        ++i;
      }
      // The two go out in position order, so the line never runs backward; if they are the same
      // position, one point is enough.
      const std::size_t a = std::min(least, most), b = std::max(least, most);
      points += Point(at(a), y(plot.values[a]));
      if (b != a) points += Point(at(b), y(plot.values[b]));
    }
  }
  // Point leaves a space after each pair; the last is dropped, and a series without values has
  // none to drop.
  if (!points.empty()) points.pop_back();
  s += "<polyline class=\"series\" fill=\"none\" stroke=\"" + std::string(LINE) +
       "\" stroke-width=\"1\" stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";

  for (const PlotMarker& m : plot.marks) {
    // A mark's value is a position, so it takes the same half step as the points: position 3 is
    // drawn at 3.5.
    const double px = x(m.value + 0.5), top = box.Y1();
    s += "<g class=\"mark\"><title>" + EscapeXml(m.label) + "</title><line x1=\"" + Coordinate(px) + "\" x2=\"" +
         Coordinate(px) + "\" y1=\"" + Coordinate(top) + "\" y2=\"" + Coordinate(box.Y0()) + "\" stroke=\"" + MARK +
         "\" stroke-opacity=\"0.5\"/><path d=\"M" + Coordinate(px - 5) + "," + Coordinate(top) + " L" +
         Coordinate(px + 5) + "," + Coordinate(top) + " L" + Coordinate(px) + "," + Coordinate(top + 8) +
         " Z\" fill=\"" + MARK + "\"/></g>\n";
  }
  return s + "</svg>\n";
}
