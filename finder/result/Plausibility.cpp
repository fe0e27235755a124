/*
 * Turns a finished run's figures into warning lines. The finds, the budget and the fitted dark
 * current each have a test that returns an empty string when there is nothing to tell.
 * FindWarnings runs them after the stated-layout check, puts "warning: " before their texts and
 * ends with the frame-limit lines as they come.
 */
#include "finder/result/Plausibility.h"

#include "finder/frames/ExposureTime.h"
#include "finder/result/FigureText.h"
#include "finder/result/FrameLimitsText.h"
#include "finder/result/LayoutCheck.h"

std::string ImplausibleFindsText(const FindResult& result) {
  const AnalysisReport& r = result.analysis;
  // Widened before multiplying, so the product cannot overflow 32 bits.
  const double pixels = static_cast<double>(r.width) * r.height;
  double covered = 0;
  std::size_t lines = 0;
  // A full line on a small sensor is a good share of its pixels: lines are
  // judged by their count alone.
  for (const FoundDefect& f : r.finds) {
    if (f.kind == FindKind::Column || f.kind == FindKind::Row)
      ++lines;
    else
      covered += static_cast<double>(f.rect.width) * f.rect.height;
  }
  // On a 1000 x 1000 sensor this takes more than 10000 pixels. Areas are summed find by find, so
  // overlapping rectangles count twice.
  const bool tooMany = pixels > 0 && covered > IMPLAUSIBLE_PIXEL_SHARE * pixels;
  // Both conditions must hold: 16 lines among 31 finds are told (16 > 15.5), 16 among 32 are not.
  const bool mostlyLines = lines >= IMPLAUSIBLE_MIN_LINES &&
                           static_cast<double>(lines) > IMPLAUSIBLE_LINE_SHARE * static_cast<double>(r.finds.size());
  if (!tooMany && !mostlyLines) return "";
  const std::string share = PercentText(pixels > 0 ? covered / pixels : 0.0);
  return "the finds are implausible: " + std::to_string(r.finds.size()) + " finds, " + std::to_string(lines) +
         " of them lines, the others covering " + share +
         " of the pixels: more than a sensor has; check the colour filter (--cfa), the light level of the flats, and "
         "that dark and flat frames are not mixed up";
}

std::string BudgetDroppedMostText(const FindPlan& plan) {
  // A find covered by a kept entry counts as fitted, since the table already holds it. Equal
  // numbers are not told: 5 dropped against 5 fitted returns empty.
  const std::size_t fitted = plan.added.size() + plan.covered.size();
  if (plan.dropped.size() <= fitted) return "";
  return "the budget dropped " + std::to_string(plan.dropped.size()) + " of " +
         std::to_string(plan.dropped.size() + fitted) +
         " finds: the table holds the most severe, and the camera leaves the rest uncorrected";
}

std::string ImpossibleDarkCurrentText(const AnalysisReport& report) {
  if (!report.exposure) return "";
  const double rate = report.exposure->rate;
  // Written as a negation so that a NaN rate also returns empty. With a full scale of 4095 DN, the
  // line appears from 2047.5 DN a second up.
  if (!(rate * IMPOSSIBLE_DARK_SECONDS >= report.maxValue)) return "";
  return "the fitted dark current is far from what a sensor can do: a typical pixel's " + FigureText(rate) +
         " DN a second would fill the full scale (" + std::to_string(report.maxValue) + " DN) in " +
         FormatExposureTime(report.maxValue / rate) + "; are the exposures stated too short (a unit off, us for ms)?";
}

std::vector<std::string> FindWarnings(const FindResult& result) {
  std::vector<std::string> lines;
  // Only the verdict's warning is taken here; a refusal it may hold is not passed on.
  const LayoutVerdict layout = CheckStatedLayout(result.analysis);
  if (!layout.warning.empty()) lines.push_back(layout.warning);
  if (std::string text = ImplausibleFindsText(result); !text.empty()) lines.push_back("warning: " + text);
  if (std::string text = BudgetDroppedMostText(result.plan); !text.empty()) lines.push_back("warning: " + text);
  if (std::string text = ImpossibleDarkCurrentText(result.analysis); !text.empty()) lines.push_back("warning: " + text);
  for (std::string& text : FrameLimitsLines(result.analysis)) lines.push_back(std::move(text));
  return lines;
}
