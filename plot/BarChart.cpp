/*
 * Draws the parts end to end along one linear axis, building bar and legend in a single pass with
 * two running positions: the bar's in data units, the legend's in picture units. The limit's
 * marker comes last, so it lies over the bar.
 */
#include "plot/BarChart.h"

#include <algorithm>

#include "plot/SvgText.h"

std::string DrawBarChart(const BarChartPlot& plot) {
  PlotBox box;
  box.height = 150;
  box.top = 48;
  box.bottom = 78;
  double total = 0;
  for (const BarPart& p : plot.parts) total += std::max(0.0, p.value);
  // Parts of 30 and 20 with a limit of 40 end the axis at 50, with a limit of 80 at 80. If both
  // are zero the axis ends at 1, so that it has a range.
  const double end = std::max(total, plot.limit ? plot.limit->value : 0.0);
  const Scale x = Scale::Exact(0, end > 0 ? end : 1.0, box.X0(), box.X1(), 8);
  std::string s = OpenSvg(box, plot.labels.title) + DrawXAxis(box, x, plot.labels);
  const double top = box.Y1() + 4, height = box.Y0() - box.Y1() - 8;
  double at = 0;
  double legendX = box.X0();
  const std::string legendY = Coordinate(box.height - 4);
  for (const BarPart& p : plot.parts) {
    const double value = std::max(0.0, p.value);
    const double x0 = x(at), x1 = x(at + value);
    const std::string text = p.label + ": " + AxisNumber(value);
    s += "<rect class=\"part\" x=\"" + Coordinate(x0) + "\" y=\"" + Coordinate(top) + "\" width=\"" +
         Coordinate(x1 - x0) + "\" height=\"" + Coordinate(height) + "\" fill=\"" + EscapeXml(p.colour) + "\"><title>" +
         EscapeXml(text) + "</title></rect>\n";
    s += "<g class=\"legend\"><rect x=\"" + Coordinate(legendX) + "\" y=\"" + Coordinate(box.height - 15) +
         "\" width=\"12\" height=\"12\" fill=\"" + EscapeXml(p.colour) +
         "\" stroke=\"#222\" stroke-width=\"0.5\"/><text x=\"" + Coordinate(legendX + 16) + "\" y=\"" + legendY +
         "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\">" + EscapeXml(text) + "</text></g>\n";
    // 28 is the swatch's 12, its gap of 4 and 12 before the next entry; the text is estimated at 7
    // units a byte, so 10 bytes advance by 98.
    legendX += 28 + 7.0 * static_cast<double>(text.size());
    at += value;
  }
  if (plot.limit) s += DrawVerticalMarker(box, x(plot.limit->value), plot.limit->label, "#c0392b", "end");
  return s + "</svg>\n";
}
