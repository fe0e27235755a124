/*
 * Turns the exposure part of a finished analysis into plain text lines, or an empty string when
 * the run had none. One pass over the groups gathers their figures and the longest exposure that
 * stayed in the fit, a second names the groups left out, and later lines compare the exposure of
 * use and the trusted range with that longest one. The last line also depends on the plan's
 * budget.
 */
#include "finder/outputs/ExposureSummary.h"

#include "defects/CapacityText.h"
#include "finder/frames/ExposureTime.h"
#include "finder/result/FigureText.h"

std::string ExposureSummaryLines(const FindResult& result) {
  if (!result.analysis.exposure) return "";
  const ExposureReport& x = *result.analysis.exposure;
  std::string s = "exposures:";
  double longest = 0;
  for (std::size_t g = 0; g < x.groups.size(); ++g) {
    const DarkGroupFigures& f = x.groups[g];
    s += std::string(g ? "," : "") + " " + FormatExposureTime(f.exposure) + " (" + std::to_string(f.frames) +
         (f.frames == 1 ? " dark frame" : " dark frames") + ", level " + FigureText(f.level) + " DN, temporal spread " +
         FigureText(f.temporal) + " DN)";
    // A told group was left out of the fit, so it does not count as measured. The ratios below
    // divide by this figure and need a group that was not told.
    if (!f.told) longest = std::max(longest, f.exposure);
  }
  s += "\n";
  for (const DarkGroupFigures& f : x.groups) {
    if (f.told) {
      s += "told: the dark frames at " + FormatExposureTime(f.exposure) + " (level " + FigureText(f.level) +
           " DN) are off the line the other exposures make: is their exposure right? Left out of the fit\n";
    }
  }
  s += "dark current: typical " + FigureText(x.rate) + " DN a second";
  if (x.use.temperatureGiven) {
    s += "; at " + FigureText(x.use.useTemperature) + " C instead of " + FigureText(x.use.framesTemperature) + " C x " +
         FigureText(x.use.TemperatureFactor()) + ", doubling every " + FigureText(x.use.doubling) + " C";
  }
  s += "\n";
  s += "judged at: " + FormatExposureTime(x.useExposure) + " of use (" + FigureText(x.useExposure / longest) +
       " x the longest exposure measured); a typical pixel's temporal spread there " + FigureText(x.temporalAtUse) +
       " DN a frame; the prediction's own spread " + FigureText(x.predictionSpread) +
       " DN, which each pixel's threshold allows for\n";
  s += "prediction: trusted to " + FormatExposureTime(x.trustedTo) + " (" + FigureText(x.trustedTo / longest) +
       " x the longest exposure measured) with these frames; beyond, its own spread passes the " +
       FigureText(x.ordinarySpread) + " DN spread of ordinary pixels";
  // The margin of one part in a billion keeps rounding from raising this hint when both exposures
  // are equal: with 10 s trusted, 10.000000001 s still passes.
  if (x.useExposure > x.trustedTo * (1 + 1e-9)) {
    s += "; the exposure of use is beyond it: take longer dark frames or more of them";
  }
  s += "\n";
  s += "prediction only: " + std::to_string(x.predictionOnlyEntries) +
       (x.predictionOnlyEntries == 1 ? " entry" : " entries") + " of the table hot only at the conditions of use\n";
  // The order of the cases matters: the last one reads the budget and the last two read the
  // covered exposure, which the earlier tests have shown to be there.
  if (!result.plan.budget) {
    s += std::string("longest exposure covered: needs a budget") + NO_BUDGET_HINT + "\n";
  } else if (!x.longestCovered) {
    s += "longest exposure covered: none; the budget is full already at " +
         FormatExposureTime(x.curve.front().exposure) + "\n";
  } else if (x.coveredBeyondCurve) {
    // This ratio is to the last group, told or not, so the groups have to come in rising exposure.
    s += "longest exposure covered: beyond " + FormatExposureTime(*x.longestCovered) + " (" +
         FigureText(*x.longestCovered / x.groups.back().exposure) + " x the longest exposure given)\n";
  } else {
    s += "longest exposure covered: " + FormatExposureTime(*x.longestCovered) + ", where the table needs all " +
         PixelEntries(*result.plan.budget) + " pixel entries of the budget\n";
  }
  return s;
}
