/*
 * Writes the run's result as plain text lines. The line helpers return text that ends in a
 * newline, or an empty string when there is nothing to tell, so the two public functions just join
 * them in order. FormatAnalysisSummary covers what was measured and found; FormatFindSummary puts
 * the plan's entries, budget and dropped finds after it, then the exposure lines. Figures for the
 * flats and the temporal noise appear where those were measured.
 */
#include "finder/outputs/FindSummary.h"

#include <cmath>

#include "defects/CapacityText.h"
#include "defects/DefectTable.h"
#include "finder/frames/ExposureTime.h"
#include "finder/frames/FNumber.h"
#include "finder/outputs/ExposureSummary.h"
#include "finder/plan/PlanTable.h"
#include "finder/result/ColourDecisionText.h"
#include "finder/result/DustShadowText.h"
#include "finder/result/FigureText.h"
#include "finder/result/Plausibility.h"

namespace {

// The room entries take, counted as the camera counts its capacity.
std::string Room(std::uint64_t units) {
  // Units equal to PIXEL_ENTRY_UNITS make exactly one pixel entry, the one case for the singular;
  // a fraction of one takes the plural.
  return PixelEntries(units) + (units == PIXEL_ENTRY_UNITS ? " pixel entry" : " pixel entries");
}

std::string DustLines(const std::vector<DustShadow>& shadows) {
  if (shadows.empty()) return "";
  std::string s = "dust: " + std::to_string(shadows.size()) + (shadows.size() == 1 ? " shadow" : " shadows") +
                  " in the flats, given no entry; clean the sensor's window or the lens and take the flats again\n";
  for (const DustShadow& d : shadows) s += "  " + DustShadowText(d) + "\n";
  return s;
}

// One line: the shadows that moved or changed size between the apertures,
// each at the wider one and then the narrower.
std::string CertainDustLine(const AnalysisReport& report) {
  // This verdict rests on comparing apertures, so with fewer than two there is nothing to say and
  // the line is left out.
  if (report.apertures.size() < 2) return "";
  std::string s = "dust for certain: ";
  if (report.certainDust.empty()) {
    s += "no shadow moves or changes size between";
    // Joins the apertures as a sentence would: three of them come out as a, b and c, while two go
    // straight from the first to the word and.
    for (std::size_t i = 0; i < report.apertures.size(); ++i)
      s += (i == 0                             ? " "
            : i + 1 == report.apertures.size() ? " and "
                                               : ", ") +
           FNumberText(report.apertures[i].fNumber);
    return s + "\n";
  }
  s += std::to_string(report.certainDust.size()) +
       (report.certainDust.size() == 1 ? " shadow moves or changes size" : " shadows move or change size") +
       " with the aperture:";
  for (std::size_t i = 0; i < report.certainDust.size(); ++i) {
    // The wide and narrow members are one shadow seen at two apertures, so each position and size
    // must be printed with its own f-number.
    const CertainDust& c = report.certainDust[i];
    s += std::string(i ? ";" : "") + " at " + std::to_string(std::lround(c.wide.x)) + ", " +
         std::to_string(std::lround(c.wide.y)) + ", " + FigureText(c.wide.diameter) + " pixels across at " +
         FNumberText(c.wideF) + ", at " + std::to_string(std::lround(c.narrow.x)) + ", " +
         std::to_string(std::lround(c.narrow.y)) + ", " + FigureText(c.narrow.diameter) + " across at " +
         FNumberText(c.narrowF);
  }
  return s + "\n";
}

// Every dark frame read: a series' groups, each at its exposure.
std::string DarkFramesText(const AnalysisReport& report) {
  if (!report.exposure) return std::to_string(report.darkFrames) + " dark";
  // The total is summed from the groups themselves, so it agrees with the list in brackets: 8
  // frames at one exposure and 4 at another give 12 dark.
  std::size_t total = 0;
  std::string groups;
  for (const DarkGroupFigures& g : report.exposure->groups) {
    total += g.frames;
    groups +=
        std::string(groups.empty() ? "" : ", ") + std::to_string(g.frames) + " at " + FormatExposureTime(g.exposure);
  }
  return std::to_string(total) + " dark (" + groups + ")";
}

std::string FramesLine(const AnalysisReport& report) {
  return "frames: " + DarkFramesText(report) + ", " + std::to_string(report.flatFrames) + " flat, " +
         std::to_string(report.width) + " x " + std::to_string(report.height) + ", full scale " +
         std::to_string(report.maxValue) + "\n";
}

std::string NoiseLine(const AnalysisReport& report) {
  std::string s = "noise: dark mean spread " + FigureText(report.dark.spread) + " DN";
  if (report.temporal.measured) s += ", temporal spread " + FigureText(report.temporal.typical) + " DN a frame";
  s += "; columns " + FigureText(report.dark.lines.columns) + " DN, rows " + FigureText(report.dark.lines.rows) + " DN";
  if (report.flat) {
    s += "; flat response " + FigureText(report.flatLevel) + " DN, spread " + PercentText(report.flat->spread) +
         ", columns " + PercentText(report.flat->lines.columns) + ", rows " + PercentText(report.flat->lines.rows);
  }
  return s + "\n";
}

std::string ThresholdsLine(const AnalysisReport& report) {
  std::string s = "thresholds: " + FigureText(report.sigma) + " spreads: dark beyond " +
                  FigureText(report.dark.threshold) + " DN (never below " + FigureText(report.dark.floor) + " DN)";
  if (report.flat) {
    s += ", flat beyond " + PercentText(report.flat->threshold) + " of the response (never below " +
         PercentText(report.flat->floor) + ")";
  }
  if (report.temporal.measured) s += ", noisy above " + FigureText(report.temporal.threshold) + " DN a frame";
  if (report.temporal.measured && report.temporal.RisesLocally()) {
    s += " (up to " + FigureText(report.temporal.highestThreshold) + " where ordinary pixels are noisier)";
  }
  return s + "\n";
}

// A line for each kind of defect the frames given cannot show.
std::string UnmeasuredLines(const AnalysisReport& report) {
  // The tests are independent, so several lines can appear together. Stuck pixels have a flag of
  // their own because missing flats alone do not rule them out: enough dark frames with enough
  // noise can do.
  std::string s;
  if (!report.temporal.measured) s += "noisy pixels: cannot be measured (fewer than 2 dark frames)\n";
  if (!report.stuckMeasured) {
    s += "stuck pixels: cannot be measured (no flat frames, and the dark frames too few or too quiet)\n";
  }
  if (!report.flat) s += "dark/dead and bright pixels in light: cannot be measured (no flat frames)\n";
  return s;
}

std::string FoundLine(const AnalysisReport& report) {
  // The value of a kind is its index here, so the kinds must run from 0 to FIND_KIND_COUNT - 1.
  // Kinds with no finds are printed as 0, which keeps the line's layout the same from run to run.
  std::size_t counts[FIND_KIND_COUNT] = {};
  for (const FoundDefect& f : report.finds) ++counts[static_cast<int>(f.kind)];
  std::string s = "found: " + std::to_string(report.finds.size()) + (report.finds.size() == 1 ? " find" : " finds");
  for (int k = 0; k < FIND_KIND_COUNT; ++k) {
    s += std::string(k == 0 ? ": " : ", ") + std::to_string(counts[k]) + " " + FindKindName(static_cast<FindKind>(k));
  }
  return s + "\n";
}

// The table's entries: those kept from keepName's table, those added, and
// the room they take against the budget.
std::string EntryLines(const FindPlan& plan, const std::string& keepName) {
  std::string s;
  // Without a keepName there is no table to name and the kept line is left out; the kept units
  // still go into the sum below.
  if (!keepName.empty()) {
    s += "kept: " + std::to_string(KeptEntries(plan).size()) + " entries (the room of " + Room(plan.keptUnits) +
         ") from " + keepName + "; " + std::to_string(plan.covered.size()) + " finds inside them not added\n";
  }
  s += "added: " + std::to_string(plan.added.size()) + " entries (the room of " + Room(plan.addedUnits) + ")\n";
  const std::uint64_t used = plan.keptUnits + plan.addedUnits;
  if (plan.budget) {
    // The amounts are unsigned, so the difference is taken only when the budget covers what is
    // used; otherwise 5 - 7 would wrap to a huge number instead of showing 0 left.
    s += "budget: " + PixelEntries(used) + " of " + Room(*plan.budget) + " used, " +
         PixelEntries(*plan.budget >= used ? *plan.budget - used : 0) + " left (room for " +
         CapacityShapesText(*plan.budget) + " entries; " + PIXEL_ENTRY_SHARES + ")\n";
  } else {
    s += "budget: none given (the table takes the room of " + Room(used) + "; " + PIXEL_ENTRY_SHARES + ")\n";
  }
  return s;
}

std::string DroppedLines(const FindPlan& plan) {
  // The count is written even when no find was dropped, so a reader sees 0 rather than a missing
  // line.
  std::string s = "dropped: " + std::to_string(plan.dropped.size()) + "\n";
  for (const DroppedFind& d : plan.dropped) {
    s += "  " + EntryText(d.find.rect) + "  " + FindKindName(d.find.kind) + ", severity " +
         FigureText(d.find.severity) + " (" + d.reason + ")\n";
  }
  return s;
}

}  // namespace

std::string FormatAnalysisSummary(const FindResult& result) {
  const AnalysisReport& report = result.analysis;
  std::string s = FramesLine(report);
  s += NoiseLine(report);
  s += ThresholdsLine(report);
  s += UnmeasuredLines(report);
  s += "colour filter: " + ColourDecisionText(report) + "\n";
  s += DustLines(report.shadows);
  s += CertainDustLine(report);
  for (const std::string& warning : FindWarnings(result)) s += warning + "\n";
  // The count of finds comes last, after the warnings, and FormatFindSummary goes straight on from
  // it with the table's entries.
  return s + FoundLine(report);
}

std::string FormatFindSummary(const FindResult& result) {
  std::string s = FormatAnalysisSummary(result);
  s += EntryLines(result.plan, result.keepName);
  s += DroppedLines(result.plan);
  s += ExposureSummaryLines(result);
  return s;
}
