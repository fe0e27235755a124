/*
 * Builds the parts the plots share as SVG strings, which a caller joins in the order they are to
 * be painted. OpenSvg leaves its element open, so it comes first and the caller adds the closing
 * tag last. Both axis functions put the frame after the grid lines, so it covers them where they
 * meet, and bars or curves appended later lie over both. Picture y grows downward, so Y0, the
 * bottom of the area, is the larger number.
 */
#include "plot/Axes.h"

#include "plot/SvgText.h"

namespace {

constexpr const char* FONT = "font-family=\"sans-serif\" font-size=\"12\"";
constexpr const char* INK = "#222";
constexpr const char* GRID = "#ddd";

std::string Title(const PlotBox& box, const AxisLabels& labels) {
  return "<text x=\"" + Coordinate(box.X0()) +
         "\" y=\"22\" font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\" fill=\"" + INK + "\">" +
         EscapeXml(labels.title) + "</text>\n";
}

// One line per tick serves as grid line and tick mark: it spans the area and runs 5 units past the
// bottom. In a default box the area ends at 300 - 52 = 248, so the line stops at 253, the numbers
// sit at 267 and the axis label at 286.
std::string XTicks(const PlotBox& box, const Scale& x, const AxisLabels& labels) {
  std::string s;
  for (const double value : x.Ticks()) {
    const std::string px = Coordinate(x(value));
    s += "<g class=\"x-tick\"><line x1=\"" + px + "\" x2=\"" + px + "\" y1=\"" + Coordinate(box.Y1()) + "\" y2=\"" +
         Coordinate(box.Y0() + 5) + "\" stroke=\"" + GRID + "\"/><text x=\"" + px + "\" y=\"" +
         Coordinate(box.Y0() + 19) + "\" text-anchor=\"middle\" " + FONT + " fill=\"" + INK + "\">" +
         EscapeXml(AxisNumber(value)) + "</text></g>\n";
  }
  s += "<text class=\"x-label\" x=\"" + Coordinate((box.X0() + box.X1()) / 2) + "\" y=\"" + Coordinate(box.Y0() + 38) +
       "\" text-anchor=\"middle\" " + FONT + " fill=\"" + INK + "\">" + EscapeXml(labels.x) + "</text>\n";
  return s;
}

// A rect takes its top left corner and a height that can't be negative, hence Y1 as y and Y0 - Y1
// as height: 248 - 40 = 208 by default.
std::string Frame(const PlotBox& box) {
  return "<rect x=\"" + Coordinate(box.X0()) + "\" y=\"" + Coordinate(box.Y1()) + "\" width=\"" +
         Coordinate(box.X1() - box.X0()) + "\" height=\"" + Coordinate(box.Y0() - box.Y1()) +
         "\" fill=\"none\" stroke=\"" + INK + "\"/>\n";
}

}  // namespace

std::string OpenSvg(const PlotBox& box, const std::string& title) {
  // The picture shrinks with the page, but max-width stops it growing past one CSS pixel per unit.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Coordinate(box.width) + " " +
         Coordinate(box.height) + "\" width=\"100%\" style=\"max-width:" + Coordinate(box.width) +
         "px\" role=\"img\">\n<title>" + EscapeXml(title) +
         "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
}

std::string DrawXAxis(const PlotBox& box, const Scale& x, const AxisLabels& labels) {
  return Title(box, labels) + XTicks(box, x, labels) + Frame(box);
}

std::string DrawAxes(const PlotBox& box, const Scale& x, const Scale& y, const AxisLabels& labels) {
  std::string s = Title(box, labels) + XTicks(box, x, labels);
  for (const double value : y.Ticks()) {
    const std::string py = Coordinate(y(value));
    s += "<g class=\"y-tick\"><line x1=\"" + Coordinate(box.X0() - 5) + "\" x2=\"" + Coordinate(box.X1()) + "\" y1=\"" +
         py + "\" y2=\"" + py + "\" stroke=\"" + GRID + "\"/><text x=\"" + Coordinate(box.X0() - 8) + "\" y=\"" + py +
         "\" dy=\"4\" text-anchor=\"end\" " + FONT + " fill=\"" + INK + "\">" + EscapeXml(AxisNumber(value)) +
         "</text></g>\n";
  }
  // The text turns about its own anchor point, so it stays centred on the area's height, (248 +
  // 40) / 2 = 144 by default, and reads upward.
  const std::string cx = "16", cy = Coordinate((box.Y0() + box.Y1()) / 2);
  s += "<text class=\"y-label\" x=\"" + cx + "\" y=\"" + cy + "\" transform=\"rotate(-90 " + cx + " " + cy +
       ")\" text-anchor=\"middle\" " + FONT + " fill=\"" + INK + "\">" + EscapeXml(labels.y) + "</text>\n";
  return s + Frame(box);
}

std::string DrawVerticalMarker(const PlotBox& box, double x, const std::string& label, const std::string& colour,
                               const std::string& anchor, double raise) {
  const std::string px = Coordinate(x);
  // x is already a picture coordinate. The text keeps 4 units from the line: at x = 100 it ends at
  // 96 or starts at 104.
  const double textX = anchor == "end" ? x - 4 : anchor == "start" ? x + 4 : x;
  return "<g class=\"marker\"><line x1=\"" + px + "\" x2=\"" + px + "\" y1=\"" + Coordinate(box.Y1()) + "\" y2=\"" +
         Coordinate(box.Y0()) + "\" stroke=\"" + colour +
         "\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"/><text x=\"" + Coordinate(textX) + "\" y=\"" +
         Coordinate(box.Y1() - 5 - raise) + "\" text-anchor=\"" + anchor + "\" " + FONT + " fill=\"" + colour + "\">" +
         EscapeXml(label) + "</text></g>\n";
}
