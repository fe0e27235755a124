#include "plot/Histogram.h"

#include <algorithm>

#include "plot/SvgText.h"

namespace {

constexpr const char* BAR = "#3b6ea5";
constexpr const char* MARKER = "#c0392b";

}  // namespace

std::string DrawHistogram(const HistogramPlot& plot) {
  PlotBox box;
  box.top = 58;  // the markers' labels stand between the title and the area
  box.height += 18;
  const HistogramData& d = plot.data;
  const double upper = d.lower + d.binWidth * static_cast<double>(d.counts.size());
  double lo = d.lower, hi = upper;
  for (const PlotMarker& m : plot.markers) lo = std::min(lo, m.value), hi = std::max(hi, m.value);
  // The axis ends where the bins end (or a marker beyond them), so the notes
  // of the counts outside the bins stand at its ends.
  const Scale x = Scale::Exact(lo, hi, box.X0(), box.X1(), 8);
  std::uint64_t most = 1;
  for (const std::uint64_t c : d.counts) most = std::max(most, c);
  const Scale y = Scale::Counts(static_cast<double>(most), box.Y0(), box.Y1());

  std::string s = OpenSvg(box, plot.labels.title) + DrawAxes(box, x, y, plot.labels);
  s += "<g class=\"bars\" fill=\"" + std::string(BAR) + "\">\n";
  for (std::size_t i = 0; i < d.counts.size(); ++i) {
    if (d.counts[i] == 0) continue;
    const double from = d.lower + d.binWidth * static_cast<double>(i), to = from + d.binWidth;
    const double x0 = x(from), x1 = x(to), top = y(static_cast<double>(d.counts[i]));
    s += "<rect class=\"bar\" x=\"" + Coordinate(x0) + "\" y=\"" + Coordinate(top) + "\" width=\"" +
         Coordinate(std::max(x1 - x0, 0.5)) + "\" height=\"" + Coordinate(box.Y0() - top) + "\"><title>" +
         EscapeXml(AxisNumber(from) + " to " + AxisNumber(to) + ": " + std::to_string(d.counts[i]) + " " + plot.unit) +
         "</title></rect>\n";
  }
  s += "</g>\n";
  double rowEnd[2] = {-1e9, -1e9};  // where each row of labels ends so far
  for (const PlotMarker& m : plot.markers) {
    // Its label on the side facing the nearer edge, unless it would run past that edge.
    const double at = x(m.value), room = 7.0 * static_cast<double>(m.label.size());
    const bool leftHalf = at < (box.X0() + box.X1()) / 2;
    bool toTheLeft = leftHalf ? at - box.X0() > room : box.X1() - at < room;
    // A label that would run into the one before takes the other side if
    // there is room there, or else goes a row higher.
    const auto from = [&](bool left) { return left ? at - 4 - room : at + 4; };
    const auto fits = [&](bool left) {
      return left ? from(left) >= box.X0() - box.left + 4 : at + 4 + room <= box.width;
    };
    if (from(toTheLeft) <= rowEnd[0] + 6 && from(!toTheLeft) > rowEnd[0] + 6 && fits(!toTheLeft))
      toTheLeft = !toTheLeft;
    const int row = from(toTheLeft) > rowEnd[0] + 6 ? 0 : 1;
    rowEnd[row] = std::max(rowEnd[row], from(toTheLeft) + room);
    s += DrawVerticalMarker(box, at, m.label, MARKER, toTheLeft ? "end" : "start", row * 15.0);
  }
  const std::string font = "font-family=\"sans-serif\" font-size=\"11\" fill=\"#555\"";
  const std::string row = Coordinate(box.height - 10);
  if (d.below > 0) {
    s += "<text class=\"below\" x=\"" + Coordinate(box.X0()) + "\" y=\"" + row + "\" " + font + ">" +
         EscapeXml("\xE2\x86\x90 " + std::to_string(d.below) + " below " + AxisNumber(d.lower)) + "</text>\n";
  }
  if (d.above > 0) {
    s += "<text class=\"above\" x=\"" + Coordinate(box.X1()) + "\" y=\"" + row + "\" text-anchor=\"end\" " + font +
         ">" + EscapeXml(std::to_string(d.above) + " above " + AxisNumber(upper) + " \xE2\x86\x92") + "</text>\n";
  }
  return s + "</svg>\n";
}
