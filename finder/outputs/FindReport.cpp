/*
 * Builds the report page by appending strings: WriteFindReport writes the head and the warnings,
 * then calls one function a section in reading order, each returning a closed piece of HTML. The
 * sections read the finished result and share small helpers for escaping, table rows and entry
 * cells. Plots are filled as plain structs and turned into markup by the plot functions. Paths,
 * names and notes are escaped on the way in, while drawings and ready cells are put in as they
 * are. A verify run swaps the map and table sections for its own.
 */
#include "finder/outputs/FindReport.h"

#include <cmath>

#include "defects/CapacityText.h"
#include "finder/frames/ExposureTime.h"
#include "finder/outputs/ExposureCurvePlot.h"
#include "finder/plan/PlanTable.h"
#include "finder/result/ColourDecisionText.h"
#include "finder/result/FigureText.h"
#include "finder/result/Plausibility.h"
#include "finder/series/ApertureDust.h"
#include "plot/BarChart.h"
#include "plot/Histogram.h"
#include "plot/Profile.h"
#include "plot/SvgText.h"

namespace {

// The class names here have to match the ones the functions below write: n for right-aligned
// numbers, kept for greyed rows, then files, w and how. The print rules ask the browser not to
// split a plot or a table row over two pages.
constexpr const char* STYLE =
    "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em;color:#222}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:1.6em;border-bottom:1px solid #ccc}"
    "table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ccc;padding:2px 6px;text-align:left}"
    "td.n{text-align:right}tr.kept{color:#666}svg{max-width:100%;height:auto;display:block;margin:.5em 0}"
    "pre{white-space:pre-wrap;background:#f4f4f4;padding:.4em;overflow-x:auto}"
    ".files{font-size:.85em}.w{white-space:nowrap}p.how{font-size:.9em;color:#444}"
    "@media print{body{max-width:none}svg,tr{break-inside:avoid}h2,h3{break-after:avoid}}";

std::string Html(const std::string& text) { return EscapeXml(text); }

// A path or a command line that may break between words and after a path
// separator, never inside a name: not even at a hyphen ("dark-001.pgm"),
// where browsers would break.
std::string Breakable(const std::string& text) {
  // Collects characters into a word and writes it out at each separator, so that whole words are
  // escaped and wrapped. For run/dark-001.pgm the result is run, the slash, a break opportunity,
  // then dark-001.pgm inside a span that forbids wrapping.
  std::string s, word;
  const auto flush = [&] {
    if (word.find('-') != std::string::npos) {
      s += "<span class=\"w\">" + Html(word) + "</span>";
    } else {
      s += Html(word);
    }
    word.clear();
  };
  for (const char c : text) {
    if (c == '/' || c == '\\' || c == ' ') {
      flush();
      // The three separators need no escaping in HTML, so they go in as they are; a space is a
      // place to break already and needs no break mark.
      s += c;
      if (c != ' ') s += "<wbr>";
    } else {
      word += c;
    }
  }
  // The last word has no separator after it and would be lost without this call.
  flush();
  return s;
}

// The name is escaped here but the value is not, because callers pass markup in it, such as a file
// list or a times sign. A value holding free text has to be escaped by the caller.
std::string Row(const std::string& name, const std::string& value) {
  return "<tr><th>" + Html(name) + "</th><td>" + value + "</td></tr>\n";
}

std::string FileList(const std::vector<std::string>& paths) {
  std::string s = std::to_string(paths.size()) + "<div class=\"files\">";
  for (std::size_t i = 0; i < paths.size(); ++i) s += (i ? ", " : "") + Breakable(paths[i]);
  return s + "</div>";
}

// Counts the bits needed to hold maxValue: 4095 gives 12, 4096 gives 13 and 0 gives 0. The shifted
// one is 64 bits wide and the count stops at 32, so the largest 32-bit value gives 32 without an
// overflowing shift.
int Bits(std::uint32_t maxValue) {
  int bits = 0;
  while (bits < 32 && (static_cast<std::uint64_t>(1) << bits) <= maxValue) ++bits;
  return bits;
}

std::string RunSection(const ReportRun& run, const AnalysisReport& r, const FindPlan& plan,
                       const std::string& keepName) {
  // The request pointer is null by default, so the caller has to set it before the report is
  // written.
  const FindRequest& q = *run.request;
  std::string s = "<section id=\"run\"><h2>The run</h2><table>\n";
  // The plain row is left out only when it has no paths and there are groups to show instead; with
  // neither, it still appears and shows 0. The flat frames below follow the same rule but say
  // none.
  if (q.darkPaths.size() || q.darkGroups.empty()) s += Row("dark frames", FileList(q.darkPaths));
  for (const DarkGroup& g : q.darkGroups)
    s += Row("dark frames at " + FormatExposureTime(g.exposure), FileList(g.paths));
  if (!q.flatPaths.empty() || q.flatGroups.empty())
    s += Row("flat frames", q.flatPaths.empty() ? "none" : FileList(q.flatPaths));
  for (const FlatGroup& g : q.flatGroups) s += Row("flat frames at " + FNumberText(g.fNumber), FileList(g.paths));
  s += Row("frame size", std::to_string(r.width) + " &times; " + std::to_string(r.height) + " pixels, full scale " +
                             std::to_string(r.maxValue) + " DN (" + std::to_string(Bits(r.maxValue)) + " bits)");
  s += Row("colour filter", Html(ColourDecisionText(r)));
  s += Row("threshold", FigureText(r.sigma) + " spreads of the noise");
  if (q.limits) {
    s += Row("sensor limits", std::to_string(q.limits->sensorWidth) + " &times; " +
                                  std::to_string(q.limits->sensorHeight) + ", room for " +
                                  CapacityShapesText(q.limits->capacityUnits) + " entries");
  }
  s += Row("budget",
           plan.budget ? PixelEntries(*plan.budget) + " pixel entries (" + PIXEL_ENTRY_SHARES + ")" : "none given");
  if (!keepName.empty()) s += Row("kept entries from", Html(keepName));
  s += Row("program", "norrithctl " + Html(q.version));
  s += Row("date", Html(run.date));
  s += "</table>\n<pre>" + Breakable(q.commandLine) + "</pre></section>\n";
  return s;
}

std::string Beyond(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

// Draws one image's deviations in units of its spread, with a marker at the threshold on either
// side: a threshold of 5 puts them at -5 and 5, each labelled with the pixels beyond it on that
// side. The escaped bytes in the label are the UTF-8 minus sign, which fits the charset the page
// declares.
std::string DeviationPlot(const char* title, const DeviationDistribution& d, const char* unitName) {
  HistogramPlot plot;
  plot.labels = {title, std::string("deviation from the local background (spreads of ") + unitName + ")",
                 "pixels (logarithmic)"};
  plot.data = {d.histogram.lower, d.histogram.binWidth, d.histogram.counts, d.histogram.below, d.histogram.above};
  plot.unit = "pixels";
  plot.markers = {{-d.threshold, "\xE2\x88\x92" + FigureText(d.threshold) + ": " + Beyond(d.beyondLow) + " below"},
                  {d.threshold, FigureText(d.threshold) + ": " + Beyond(d.beyondHigh) + " above"}};
  return DrawHistogram(plot);
}

// Where the flats or the temporal noise were not measured, a sentence takes the plot's place and
// gives the reason, so a missing plot is not taken for an empty result.
std::string DistributionSection(const AnalysisReport& r) {
  std::string s = "<section id=\"distributions\"><h2>Distributions</h2>\n";
  s += "<p class=\"how\">Every pixel's deviation from its local background, in spreads of the measured noise; the "
       "count axis is logarithmic, so a few defects show beside millions of good pixels. The dashed lines are the "
       "thresholds, with the pixels beyond them; counts outside the bins are written under the axis ends.</p>\n";
  // The unit's text is a temporary string; it lives until the whole call has returned, so the
  // pointer taken from it stays valid while the plot is drawn.
  s += DeviationPlot("Dark mean: deviation of each pixel", r.dark.deviations,
                     (FigureText(r.dark.deviations.unit) + " DN").c_str());
  if (r.flat) {
    s += DeviationPlot("Flat response: deviation of each pixel", r.flat->deviations,
                       PercentText(r.flat->deviations.unit).c_str());
  } else {
    s += "<p>No flat frames: no response to show.</p>\n";
  }
  if (r.temporal.measured) {
    const ValueHistogram& h = r.temporal.spreads;
    HistogramPlot plot;
    plot.labels = {"Temporal noise: each pixel's spread over the dark frames", "spread in one frame (DN)",
                   "pixels (logarithmic)"};
    plot.data = {h.lower, h.binWidth, h.counts, h.below, h.above};
    plot.unit = "pixels";
    plot.markers = {
        {r.temporal.typical, "typical " + FigureText(r.temporal.typical)},
        {r.temporal.threshold, "noisy above " + FigureText(r.temporal.threshold) + ": " + Beyond(r.temporal.beyond)}};
    s += DrawHistogram(plot);
  } else {
    s += "<p>One dark frame: the temporal noise cannot be measured.</p>\n";
  }
  return s + "</section>\n";
}

// One image's column or row means, with the line threshold on both sides and
// a triangle at each line found in that image (not in the other one).
std::string ProfilePlotOf(const std::string& title, const ImageNoise& image, bool columns, const char* unit,
                          double scale, const AnalysisReport& r) {
  const std::vector<float>& means = columns ? image.means.columns : image.means.rows;
  ProfilePlot plot;
  plot.labels = {title, columns ? "column (x)" : "row (y)", unit};
  plot.values.assign(means.begin(), means.end());
  // The flat means are fractions of the response and come with a scale of 100 to plot percent, so
  // values and threshold must be scaled alike. With sigma 6, a line spread of 0.002 and that
  // scale, the threshold is drawn at 1.2.
  for (double& v : plot.values) v *= scale;
  const double threshold = r.sigma * (columns ? image.lines.columns : image.lines.rows) * scale;
  // A threshold of zero would put both lines on the zero level itself, so none is drawn.
  if (threshold > 0) {
    plot.levels = {{threshold, "line threshold +" + FigureText(threshold)},
                   {-threshold, "line threshold \xE2\x88\x92" + FigureText(threshold)}};
  }
  const FindKind kind = columns ? FindKind::Column : FindKind::Row;
  // The severity comes from the run's finds, while the image's own list tells whether the line was
  // found here, so the two are matched by direction and position. A find that both images list
  // gets a triangle in both plots.
  for (const FoundDefect& f : r.finds) {
    if (f.kind != kind) continue;
    const std::int32_t at = columns ? f.rect.x : f.rect.y;
    bool here = false;
    for (const LineDetection& l : image.foundLines) here = here || (l.vertical == columns && l.at == at);
    if (!here) continue;
    plot.marks.push_back({static_cast<double>(at), std::string(FindKindName(f.kind)) + " at " + std::to_string(at) +
                                                       ", severity " + FigureText(f.severity)});
  }
  return DrawProfile(plot);
}

std::string LineSection(const AnalysisReport& r) {
  std::string s = "<section id=\"lines\"><h2>Lines</h2>\n";
  s += "<p class=\"how\">The mean of each column and row once the smooth background (fall-off, shading) is removed. "
       "A defective line stands out of its neighbours; the triangles mark the lines found in that plot's frames.</p>\n";
  s += ProfilePlotOf("Dark mean: columns", r.dark, true, "mean (DN)", 1.0, r);
  s += ProfilePlotOf("Dark mean: rows", r.dark, false, "mean (DN)", 1.0, r);
  if (r.flat) {
    s += ProfilePlotOf("Flat response: columns", *r.flat, true, "mean (% of the response)", 100.0, r);
    s += ProfilePlotOf("Flat response: rows", *r.flat, false, "mean (% of the response)", 100.0, r);
  }
  s += "<p class=\"how\">The dashed lines are the line threshold, " + FigureText(r.sigma) +
       " spreads of a line's mean against its neighbours'. A line is found only when its mean, without the pixels "
       "already found as defects, stands beyond it; a spike that stays inside is no line. A single hot pixel lifts "
       "its column's mean by its excess over the column's length, so a spike may even pass the threshold with no "
       "triangle: that pixel is an entry of its own. The plots show means, not medians, because a line offset a "
       "little in every pixel moves the mean just as the finder tests it, where a median would hide a short "
       "segment.</p>\n";
  return s + "</section>\n";
}

// Gives three cells, for x, y and size, so a table that uses it needs a heading for each of them.
std::string EntryCells(const DefectEntry& e) {
  return "<td class=\"n\">" + std::to_string(e.x) + "</td><td class=\"n\">" + std::to_string(e.y) +
         "</td><td class=\"n\">" + std::to_string(e.width) + " &times; " + std::to_string(e.height) + "</td>";
}

// The state goes into the class attribute unescaped, so it has to be a fixed word like those
// passed below; the note may be free text and is escaped. The room is worked out from the
// rectangle's size.
std::string FindRow(const FoundDefect& f, const std::string& state, const std::string& note) {
  return "<tr class=\"" + state + "\"><td>" + Html(FindKindName(f.kind)) + "</td>" + EntryCells(f.rect) +
         "<td class=\"n\">" + FigureText(f.severity) + "</td><td class=\"n\">" +
         PixelEntries(CapacityCost(f.rect.width, f.rect.height)) + "</td><td>" + Html(note) + "</td></tr>\n";
}

// The find report and the verify report both call this, and both skip it when there are no
// shadows. The depth is a fraction of the light, so 0.05 is shown as 5. Position and diameter are
// rounded to whole pixels.
std::string ShadowTable(const std::vector<DustShadow>& shadows) {
  std::string s =
      "<h3>Dust shadows</h3>\n<p>Shadows of dust in the flats, divided out of them and given no entry: "
      "clean the sensor's window or the lens and take the flats again.</p>\n<table class=\"dust\">\n"
      "<tr><th>centre x</th><th>centre y</th><th>diameter (pixels)</th><th>depth (% of the light)</th></tr>\n";
  for (const DustShadow& d : shadows) {
    s += "<tr class=\"shadow\"><td class=\"n\">" + std::to_string(std::lround(d.x)) + "</td><td class=\"n\">" +
         std::to_string(std::lround(d.y)) + "</td><td class=\"n\">" + std::to_string(std::lround(d.diameter)) +
         "</td><td class=\"n\">" + FigureText(100.0 * d.depth) + "</td></tr>\n";
  }
  return s + "</table>\n";
}

std::string TableSection(const FindPlan& plan, const std::vector<DustShadow>& shadows) {
  // One heading row serves the table's entries and the dropped finds, so a row under it must fill
  // the same seven cells. Kept entries leave the severity cell empty to hold the room in its own
  // column.
  const std::string head =
      "<tr><th>kind</th><th>x</th><th>y</th><th>size</th><th>severity (spreads)</th><th>room (pixel entries)</th><th></th></tr>\n";
  std::string s = "<section id=\"table\"><h2>The table</h2>\n";
  s += "<table class=\"entries\">\n" + head;
  for (const FoundDefect& f : plan.added) s += FindRow(f, "added", "added");
  for (const DefectEntry& e : KeptEntries(plan)) {
    s += "<tr class=\"kept\"><td>kept</td>" + EntryCells(e) + "<td class=\"n\"></td><td class=\"n\">" +
         PixelEntries(CapacityCost(e.width, e.height)) + "</td><td>kept</td></tr>\n";
  }
  s += "</table>\n";
  if (!plan.covered.empty()) {
    const bool one = plan.covered.size() == 1;
    s += "<p>" + std::to_string(plan.covered.size()) + (one ? " find lies" : " finds lie") +
         " inside kept entries and " + (one ? "is" : "are") + " not added.</p>\n";
  }
  s += "<h3>Dropped</h3>\n";
  if (plan.dropped.empty()) {
    s += "<p>None: every find fitted.</p>\n";
  } else {
    s += "<table class=\"dropped\">\n" + head;
    for (const DroppedFind& d : plan.dropped) s += FindRow(d.find, "dropped", d.reason);
    s += "</table>\n";
  }
  if (!shadows.empty()) s += ShadowTable(shadows);
  BarChartPlot bar;
  // The plan counts room in units, PIXEL_ENTRY_UNITS to one pixel entry; dividing as double keeps
  // the fractions for the bar.
  const auto entries = [](std::uint64_t units) { return static_cast<double>(units) / PIXEL_ENTRY_UNITS; };
  const double used = entries(plan.keptUnits + plan.addedUnits);
  bar.labels = {plan.budget ? "Budget" : "Table (no budget given)",
                std::string("pixel entries (") + PIXEL_ENTRY_SHARES + ")", ""};
  bar.parts = {{"kept", entries(plan.keptUnits), "#9e9e9e"}, {"added", entries(plan.addedUnits), "#3b6ea5"}};
  if (plan.budget) {
    // The part left is held at zero when the table takes more than the budget: with room for 100
    // and 104 used, it has no length, and the limit falls inside the used parts.
    bar.parts.push_back({"left", std::max(0.0, entries(*plan.budget) - used), "#e8eef5"});
    bar.limit = PlotMarker{entries(*plan.budget), "budget " + PixelEntries(*plan.budget)};
  }
  return s + DrawBarChart(bar) + "</section>\n";
}

// verify's section: the verdict, the map of the defects that remain (each
// coloured by its side of the table) and their list.
std::string VerifySection(const VerifyOutcome& v, const std::string& map, const std::vector<DustShadow>& shadows) {
  std::string s = "<section id=\"verify\"><h2>Verify</h2>\n<p class=\"verdict\">" + Html(VerifyVerdict(v)) + "</p>\n";
  s += "<p class=\"how\">The frames were taken with the camera's defect correction on, and judged as find judges "
       "them. A defect inside an entry of " +
       Html(v.tableName) + " (" + std::to_string(v.table.Count()) +
       " entries) is one the camera did not mask: its correction is off, or the frames were taken before the write. "
       "One outside the table is one the table misses: dropped for the budget, or new since the find.</p>\n";
  // The map is finished markup from the caller; escaping it would show its source as text.
  s += map;
  if (!shadows.empty()) s += ShadowTable(shadows);
  // With nothing remaining the list is left out, but the section must still be closed here.
  if (v.remaining.empty()) return s + "</section>\n";
  s +=
      "<h3>Defects that remain</h3>\n<table class=\"remaining\">\n<tr><th>kind</th><th>x</th><th>y</th><th>size</th><th>severity "
      "(spreads)</th><th></th></tr>\n";
  for (const RemainingDefect& r : v.remaining) {
    s += std::string("<tr class=\"") + (r.inside ? "inside" : "outside") + "\"><td>" + Html(FindKindName(r.find.kind)) +
         "</td>" + EntryCells(r.find.rect) + "<td class=\"n\">" + FigureText(r.find.severity) + "</td><td>" +
         Html(VerifySideText(r.inside)) + "</td></tr>\n";
  }
  return s + "</table>\n</section>\n";
}

// The median flat response; on a colour sensor one for each colour (each
// 2 x 2 phase, named by its place), as a colour answers the light its own way.
std::string FlatResponse(const AnalysisReport& r) {
  const ColourDecision& c = r.colour;
  if (!c.perColour || !c.measured) return FigureText(r.flatLevel) + " DN (median)";
  // The index is the parity of x plus twice the parity of y, so index 2 is even x, odd y. The
  // names must keep the order of phaseResponse.
  static const char* const PLACES[PHASES] = {"even x, even y", "odd x, even y", "even x, odd y", "odd x, odd y"};
  std::string s;
  for (int p = 0; p < PHASES; ++p)
    s += std::string(p ? "; " : "") + FigureText(c.phaseResponse[p]) + " DN at " + PLACES[p];
  return s + " (medians of each colour)";
}

// Dark figures are in DN, flat ones in percent of the response, except the flat response itself,
// which is in DN. Rows for the temporal noise and the flats are left out when there is no
// measurement.
std::string NoiseSection(const AnalysisReport& r) {
  std::string s = "<section id=\"noise\"><h2>Noise figures</h2><table>\n";
  s += Row("dark mean spread", FigureText(r.dark.spread) + " DN");
  if (r.temporal.measured) {
    s += Row("temporal spread", FigureText(r.temporal.typical) + " DN a frame");
    std::string above = FigureText(r.temporal.threshold) + " DN a frame";
    // The threshold is not one number for the whole frame when it rises locally, so the highest is
    // named too.
    if (r.temporal.RisesLocally()) {
      above += ", up to " + FigureText(r.temporal.highestThreshold) + " where ordinary pixels are noisier";
    }
    s += Row("noisy above", above);
  }
  s += Row("dark column spread", FigureText(r.dark.lines.columns) + " DN");
  s += Row("dark row spread", FigureText(r.dark.lines.rows) + " DN");
  s += Row("dark threshold", FigureText(r.dark.threshold) + " DN (floor " + FigureText(r.dark.floor) + ")");
  if (r.flat) {
    s += Row("flat response", FlatResponse(r));
    s += Row("flat spread", PercentText(r.flat->spread) + " of the response");
    s += Row("flat column spread", PercentText(r.flat->lines.columns) + " of the response");
    s += Row("flat row spread", PercentText(r.flat->lines.rows) + " of the response");
    s += Row("flat threshold",
             PercentText(r.flat->threshold) + " of the response (floor " + PercentText(r.flat->floor) + ")");
  }
  return s + "</table></section>\n";
}

}  // namespace

std::string WriteFindReport(const FindResult& result, const std::string& map, const ReportRun& run) {
  const AnalysisReport& report = result.analysis;
  const FindPlan& plan = result.plan;
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>norrithctl " +
      std::string(result.verify ? "verify" : "find") + " report</title>\n<style>" + std::string(STYLE) +
      "</style>\n</head>\n<body>\n<h1>" + (result.verify ? "Verify report" : "Defect finding report") + "</h1>\n";
  for (const std::string& warning : FindWarnings(result)) s += "<p class=\"warning\">" + Html(warning) + "</p>\n";
  s += RunSection(run, report, plan, result.keepName);
  // verify plans no table: its section and map take the place of the table's.
  if (result.verify) {
    // The shadows are passed on here because a verify run skips the table section, which shows
    // them for a find run.
    s += VerifySection(*result.verify, map, report.shadows);
  } else {
    s += "<section id=\"map\"><h2>The map</h2>\n" + map + "</section>\n";
  }
  s += DistributionSection(report);
  s += LineSection(report);
  if (!result.verify) {
    s += TableSection(plan, report.shadows);
    s += ExposureSection(result);
  }
  s += NoiseSection(report);
  return s + "</body>\n</html>\n";
}
