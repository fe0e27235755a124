/*
 * Plots how many pixel entries the table needs at each exposure and wraps the plot in a section of
 * the report. The section writes the summary as paragraphs and then appends the curve, with the
 * plan's budget as a horizontal line when there is one. Amounts arrive in units and are divided
 * into pixel entries before they reach the vertical scale.
 */
#include "finder/outputs/ExposureCurvePlot.h"

#include <algorithm>

#include "defects/CapacityText.h"
#include "defects/DefectTable.h"
#include "finder/frames/ExposureTime.h"
#include "finder/outputs/ExposureSummary.h"
#include "plot/Axes.h"
#include "plot/SvgText.h"

namespace {
// The room as the camera counts it, in pixel entries.
double Entries(std::uint64_t units) { return static_cast<double>(units) / PIXEL_ENTRY_UNITS; }
}  // namespace

std::string DrawExposureCurve(const ExposureReport& report, std::optional<std::uint64_t> budget) {
  const PlotBox box;
  // Must come before the scales, which read the first and last points.
  if (report.curve.empty()) return "";
  // Starting from the budget keeps its line within the axis even when the whole curve lies below
  // it.
  std::uint64_t most = budget.value_or(0);
  for (const ExposurePoint& p : report.curve) most = std::max(most, p.units);
  // The ends come from the first and last points, so the curve has to be in order of exposure.
  const Scale x = Scale::Powers(report.curve.front().exposure, report.curve.back().exposure, box.X0(), box.X1());
  const Scale y = Scale::Counts(std::max(Entries(most), 1.0), box.Y0(), box.Y1());
  std::string s = OpenSvg(box, "Pixel entries the table needs against the exposure of use");
  s += DrawAxes(box, x, y, {"Pixel entries needed by exposure", "exposure of use (s)", "pixel entries"});
  std::string points;
  // Amounts under half an entry are drawn at 0.5, so a point that needs nothing still has a place
  // on the curve.
  for (const ExposurePoint& p : report.curve)
    points += Coordinate(x(p.exposure)) + "," + Coordinate(y(std::max(Entries(p.units), 0.5))) + " ";
  s += "<polyline class=\"curve\" points=\"" + points + "\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\"/>\n";
  if (budget) {
    const std::string py = Coordinate(y(Entries(*budget)));
    s += "<g class=\"budget\"><line x1=\"" + Coordinate(box.X0()) + "\" x2=\"" + Coordinate(box.X1()) + "\" y1=\"" +
         py + "\" y2=\"" + py + "\" stroke=\"#b22\" stroke-width=\"1.5\"/><text x=\"" + Coordinate(box.X0() + 4) +
         "\" y=\"" + py + "\" dy=\"-4\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#b22\">budget " +
         PixelEntries(*budget) + " pixel entries</text></g>\n";
  }
  s += DrawVerticalMarker(box, x(report.useExposure), "use " + FormatExposureTime(report.useExposure), "#222", "end");
  // Left out when coverage reaches past the curve, as the marker would then have no true place on
  // the axis.
  if (report.longestCovered && !report.coveredBeyondCurve) {
    s += DrawVerticalMarker(box, x(*report.longestCovered), "covered to " + FormatExposureTime(*report.longestCovered),
                            "#b22", "start");
  }
  return s + "</svg>\n";
}

std::string ExposureSection(const FindResult& result) {
  if (!result.analysis.exposure) return "";
  std::string s = "<section id=\"exposure\"><h2>Exposure of use</h2>\n";
  const std::string lines = ExposureSummaryLines(result);
  std::size_t start = 0;
  // Each newline closes one paragraph, and start moves past it before the next search. A last line
  // counts only if it ends in a newline too.
  for (std::size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start = end + 1)) {
    s += "<p>" + EscapeXml(lines.substr(start, end - start)) + "</p>\n";
  }
  s += DrawExposureCurve(*result.analysis.exposure, result.plan.budget);
  return s + "</section>\n";
}
