/*
 * Draws a run's results as SVG text: one map of the planned table, with dropped finds on a second
 * outline, and one of the defects left after a verification. Both functions build a Picture, which
 * holds the scale from sensor pixels to picture units, the top of the current outline and the
 * markup so far. Calls append in order and later shapes cover earlier ones, so each outline comes
 * first, then the pale or grey table entries, then the coloured finds. The legend goes below, and
 * Finish wraps the markup once the final size is known.
 */
#include "finder/outputs/DefectMap.h"

#include <algorithm>
#include <cstdint>

#include "finder/analysis/Detections.h"
#include "finder/plan/PlanTable.h"
#include "finder/result/DustShadowText.h"
#include "finder/result/FigureText.h"
#include "plot/Scale.h"
#include "plot/SvgText.h"

namespace {

constexpr double SENSOR_SIDE = 800;  // the longer side, in picture units
// On a sensor 2048 pixels wide one pixel is 800 / 2048 = 0.39 units, too small to see or to point
// at, hence a least size.
constexpr double MIN_MARK = 7;       // no entry is drawn smaller
constexpr double MARGIN = 24;
constexpr double TICK_ROOM = 40;  // left of and below an outline, for its coordinate ticks
constexpr double HEADING = 28;

// Hot, dead, bright, stuck, noisy, column, row, cluster: hues far apart, so
// that no two kinds (nor the kept grey) are taken for each other on the
// dark sensor.
const char* const KIND_COLOURS[FIND_KIND_COUNT] = {"#e6194b", "#4363d8", "#ffff40", "#9000ff",
                                                   "#ff8c00", "#3cb44b", "#00ffff", "#ff66e0"};
const char* const KEPT_COLOUR = "#9e9e9e";
const char* const DUST_COLOUR = "#90caf9";
// verify's: a defect inside an entry (the camera did not mask it), and one
// the table misses.
const char* const INSIDE_COLOUR = "#ff8c00";
const char* const OUTSIDE_COLOUR = "#e6194b";

// Collects the shapes of one picture. Shapes on the sensor take their vertical place from top_, so
// SetTop must come before everything that belongs to a new outline; legend items are given their
// own top.
class Picture {
 public:
  Picture(std::uint32_t width, std::uint32_t height)
      : scale_(SENSOR_SIDE / std::max(width, height)), sensorW_(width * scale_), sensorH_(height * scale_) {}

  double SensorW() const { return sensorW_; }
  double SensorH() const { return sensorH_; }
  // Where the next outline's top goes: the dropped finds' outline is drawn
  // below the table's, so that the map stays narrow enough for its text to
  // be read on a page.
  void SetTop(double top) { top_ = top; }

  void Sensor(double left, const std::string& label) {
    body_ +=
        "<text x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(top_ - 8) + "\">" + EscapeXml(label) + "</text>\n";
    // The label's baseline lies 8 units above the outline, in the room that HEADING leaves.
    body_ += "<rect x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(top_) + "\" width=\"" + Coordinate(sensorW_) +
             "\" height=\"" + Coordinate(sensorH_) + "\" fill=\"#1b1b1b\" stroke=\"#777\"/>\n";
  }

  void Entry(double left, const DefectEntry& e, const char* colour, const std::string& tip, bool dashed) {
    // The mark is grown about the entry's centre, each side on its own: a one-pixel column becomes
    // 7 units wide but keeps its true length. A pixel at x 0 with left at 64 would then start at
    // 60.7, and the clamp brings it back to 64.
    const double cx = left + (e.x + e.width / 2.0) * scale_, cy = top_ + (e.y + e.height / 2.0) * scale_;
    const double w = std::max(e.width * scale_, MIN_MARK), h = std::max(e.height * scale_, MIN_MARK);
    // A magnified mark at the sensor's edge stays inside its outline.
    const double x = std::clamp(cx - w / 2, left, left + std::max(sensorW_ - w, 0.0));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when a mark is larger than the outline.
    const double y = std::clamp(cy - h / 2, top_, top_ + std::max(sensorH_ - h, 0.0));
    body_ += "<rect x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\" width=\"" + Coordinate(w) + "\" height=\"" +
             Coordinate(h) + "\" fill=\"" + colour + "\" fill-opacity=\"" + (dashed ? "0.3" : "0.75") + "\" stroke=\"" +
             colour + "\"" + (dashed ? " stroke-dasharray=\"2,2\"" : "") + "><title>" + EscapeXml(tip) +
             "</title></rect>\n";
  }

  // A dust shadow's outline: a dashed circle, no entry.
  void Shadow(double left, const DustShadow& d, const std::string& tip) {
    // The half moves the centre from the pixel's corner to its middle. The radius is at least 3.5
    // units, so the circle is as wide as the smallest entry mark.
    body_ += "<circle cx=\"" + Coordinate(left + (d.x + 0.5) * scale_) + "\" cy=\"" +
             Coordinate(top_ + (d.y + 0.5) * scale_) + "\" r=\"" +
             Coordinate(std::max(d.diameter / 2 * scale_, MIN_MARK / 2)) + "\" fill=\"none\" stroke=\"" + DUST_COLOUR +
             "\" stroke-width=\"1.5\" stroke-dasharray=\"4,3\"><title>" + EscapeXml(tip) + "</title></circle>\n";
  }

  // Coordinate ticks along the outline's bottom and left edges, ending at the
  // sensor's width and height.
  void Ticks(double left, std::uint32_t width, std::uint32_t height) {
    const Scale x = Scale::Exact(0, width, left, left + sensorW_, 6);
    // Zero lies at the top, since rows count downwards as SVG's y does.
    const Scale y = Scale::Exact(0, height, top_, top_ + sensorH_, 6);
    const double bottom = top_ + sensorH_;
    for (const double v : x.Ticks()) {
      const std::string px = Coordinate(x(v));
      body_ += "<g class=\"map-x-tick\"><line x1=\"" + px + "\" x2=\"" + px + "\" y1=\"" + Coordinate(bottom) +
               "\" y2=\"" + Coordinate(bottom + 5) + "\" stroke=\"#777\"/><text x=\"" + px + "\" y=\"" +
               Coordinate(bottom + 18) + "\" text-anchor=\"middle\" font-size=\"11\">" + EscapeXml(AxisNumber(v)) +
               "</text></g>\n";
    }
    for (const double v : y.Ticks()) {
      const std::string py = Coordinate(y(v));
      body_ += "<g class=\"map-y-tick\"><line x1=\"" + Coordinate(left - 5) + "\" x2=\"" + Coordinate(left) +
               "\" y1=\"" + py + "\" y2=\"" + py + "\" stroke=\"#777\"/><text x=\"" + Coordinate(left - 7) + "\" y=\"" +
               py + "\" dy=\"4\" text-anchor=\"end\" font-size=\"11\">" + EscapeXml(AxisNumber(v)) + "</text></g>\n";
    }
  }

  // As the map draws a shadow: a dashed circle's outline.
  void LegendShadow(double left, double top, const char* label) {
    // Radius 6 about a centre 6 units in fills the same 12-unit square as the swatches of
    // LegendItem, and the label starts at the same 17 units, so both kinds line up in a row.
    body_ += "<circle cx=\"" + Coordinate(left + 6) + "\" cy=\"" + Coordinate(top + 6) +
             "\" r=\"6\" fill=\"none\" stroke=\"" + DUST_COLOUR +
             "\" stroke-width=\"1.5\" stroke-dasharray=\"4,3\"/><text x=\"" + Coordinate(left + 17) + "\" y=\"" +
             Coordinate(top + 11) + "\">" + EscapeXml(label) + "</text>\n";
  }

  void LegendItem(double left, double top, const char* colour, const char* label) {
    body_ += "<rect x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(top) + "\" width=\"12\" height=\"12\" fill=\"" +
             colour + "\"/><text x=\"" + Coordinate(left + 17) + "\" y=\"" + Coordinate(top + 11) + "\">" +
             EscapeXml(label) + "</text>\n";
  }

  std::string Finish(double width, double height, const std::string& title) const {
    // The white rectangle precedes the body, or it would cover the map. Labels and tips were
    // escaped as they were added, so the body goes in as it is and only the title is escaped here.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Coordinate(width) + "\" height=\"" +
           Coordinate(height) + "\" viewBox=\"0 0 " + Coordinate(width) + " " + Coordinate(height) +
           "\" font-family=\"sans-serif\" font-size=\"13\">\n<title>" + EscapeXml(title) + "</title>\n" +
           "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" + body_ + "</svg>\n";
  }

 private:
  // scale_ must stay declared before the two sizes: members are initialized in this order and both
  // sizes are computed from it. A 2048 x 1536 sensor gives 800 x 600.
  double scale_, sensorW_, sensorH_;
  double top_ = HEADING;
  std::string body_;
};

std::string Tip(const FoundDefect& f) {
  return EntryText(f.rect) + ": " + FindKindName(f.kind) + ", severity " + FigureText(f.severity);
}

}  // namespace

std::string DrawDefectMap(const FindResult& result) {
  const std::uint32_t width = result.analysis.width, height = result.analysis.height;
  const FindPlan& plan = result.plan;
  Picture picture(width, height);
  const double left = MARGIN + TICK_ROOM;
  picture.Sensor(left, "Sensor " + std::to_string(width) + " x " + std::to_string(height) + ": " +
                           std::to_string(plan.table.Count()) + " entries");
  // Kept entries go first, so that an added one drawn at the same place stays visible.
  for (const DefectEntry& e : KeptEntries(plan)) picture.Entry(left, e, KEPT_COLOUR, EntryText(e) + ": kept", false);
  // The kind's value indexes the palette, so KIND_COLOURS must follow the order of FindKind, here
  // and in the legend.
  for (const FoundDefect& f : plan.added)
    picture.Entry(left, f.rect, KIND_COLOURS[static_cast<int>(f.kind)], Tip(f), false);
  for (const DustShadow& d : result.analysis.shadows) picture.Shadow(left, d, DustShadowText(d) + ": no entry");
  picture.Ticks(left, width, height);

  const double pictureWidth = left + picture.SensorW() + MARGIN;
  // The lower end of what is drawn so far, ticks included. With an outline 600 high it is 28 + 600
  // + 40 = 668; a second outline then starts at 696, after room for its label, and moves the end
  // to 1336.
  double below = HEADING + picture.SensorH() + TICK_ROOM;
  if (!plan.dropped.empty()) {
    picture.SetTop(below + HEADING);
    picture.Sensor(left, "Dropped: " + std::to_string(plan.dropped.size()) + " finds not in the table");
    for (const DroppedFind& d : plan.dropped) {
      // Dashed and fainter, but in the colour of its kind, so that the one legend serves both
      // outlines.
      picture.Entry(left, d.find.rect, KIND_COLOURS[static_cast<int>(d.find.kind)],
                    Tip(d.find) + " (dropped: " + d.reason + ")", true);
    }
    picture.Ticks(left, width, height);
    below += HEADING + picture.SensorH() + TICK_ROOM;
  }

  // The legend in rows as wide as the picture.
  double x = MARGIN, top = below;
  // Gives the left edge for an item that needs this much room, first moving to a new row if it
  // would pass the right margin. The test of x against MARGIN keeps an item wider than a row from
  // leaving an empty row. At a picture width of 888 the limit is 864: eight kinds of 95 end at
  // 784, and "kept" would end at 879, so it wraps.
  const auto place = [&](double room) {
    if (x > MARGIN && x + room > pictureWidth - MARGIN) x = MARGIN, top += 22;
    const double at = x;
    x += room;
    return at;
  };
  for (int k = 0; k < FIND_KIND_COUNT; ++k) {
    // Kept in a variable because place may change top: called inside the argument list, it could
    // run after top had been read, and an item would land on the old row.
    const double at = place(95);
    picture.LegendItem(at, top, KIND_COLOURS[k], FindKindName(static_cast<FindKind>(k)));
  }
  const double keptAt = place(95);
  picture.LegendItem(keptAt, top, KEPT_COLOUR, "kept");
  if (!result.analysis.shadows.empty()) {
    const double dustAt = place(120);
    picture.LegendShadow(dustAt, top, "dust shadow");
  }
  // The last row's swatches take 12 of these 30 units and the rest is the bottom margin.
  return picture.Finish(pictureWidth, top + 30, "Defect map");
}

std::string DrawVerifyMap(const FindResult& result) {
  const std::uint32_t width = result.analysis.width, height = result.analysis.height;
  // Dereferenced without a test, so a caller must have a verify outcome in the result.
  const VerifyOutcome& v = *result.verify;
  Picture picture(width, height);
  const double left = MARGIN + TICK_ROOM;
  picture.Sensor(left, "Sensor " + std::to_string(width) + " x " + std::to_string(height) + ": " +
                           std::to_string(v.remaining.size()) + " defects remain, " + std::to_string(v.Inside()) +
                           " inside entries, " + std::to_string(v.Outside()) + " outside the table");
  // Drawn before the defects, which would otherwise lie under the entries that contain them.
  for (const auto& [key, e] : v.table) picture.Entry(left, e, KEPT_COLOUR, EntryText(e) + ": table entry", true);
  for (const RemainingDefect& r : v.remaining) {
    picture.Entry(left, r.find.rect, r.inside ? INSIDE_COLOUR : OUTSIDE_COLOUR,
                  Tip(r.find) + ", " + VerifySideText(r.inside), false);
  }
  for (const DustShadow& d : result.analysis.shadows) picture.Shadow(left, d, DustShadowText(d) + ": no entry");
  picture.Ticks(left, width, height);

  const double pictureWidth = left + picture.SensorW() + MARGIN;
  const double top = HEADING + picture.SensorH() + TICK_ROOM;
  // Fixed places in one row, each offset leaving room for the label before it; a longer label
  // needs the items after it moved.
  picture.LegendItem(MARGIN, top, INSIDE_COLOUR, "inside an entry: not masked");
  picture.LegendItem(MARGIN + 230, top, OUTSIDE_COLOUR, "outside the table: missed");
  picture.LegendItem(MARGIN + 450, top, KEPT_COLOUR, "table entry");
  if (!result.analysis.shadows.empty()) picture.LegendShadow(MARGIN + 570, top, "dust shadow");
  return picture.Finish(pictureWidth, top + 30, "Defects that remain");
}
