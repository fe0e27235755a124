#include "finder/result/LayoutCheck.h"

#include <cmath>

#include "finder/frames/ColourFilter.h"
#include "finder/result/ColourDecisionText.h"

namespace {

// The two greens of one sensor answer within a percent or two of each other
// (green imbalance); red and blue answer tens of percent apart from green.
constexpr double GREEN_IMBALANCE = 0.03;
constexpr double NOISE_MARGIN = 10.0;  // the levels' own uncertainties

// The pattern family whose greens are the brighter diagonal.
const char* BrighterDiagonal(const ColourDecision& c) {
  const double* l = c.phaseLevels;
  return std::fmin(l[1], l[2]) >= std::fmax(l[0], l[3]) ? "RGGB or BGGR" : "GRBG or GBRG";
}

}  // namespace

LayoutVerdict CheckStatedLayout(const AnalysisReport& report) {
  LayoutVerdict verdict;
  const ColourDecision& c = report.colour;
  if (c.source.empty() || !c.measured) return verdict;
  const std::string answer = "the flats' 2 x 2 phases answer " + PhaseLevelsText(c) + " of the brightest";
  const std::string retry = STATED_LAYOUT_RETRY;
  ColourFilter stated = ColourFilter::None;
  ParseColourFilter(c.pattern, stated);
  if (stated == ColourFilter::None) {
    if (c.phasesDiffer) {
      verdict.refusal = answer + ", as a colour sensor's do (" + BrighterDiagonal(c) + "), but " + c.source +
                        " states no colour filter" + retry;
    }
    return verdict;
  }
  if (!c.phasesDiffer) {
    verdict.warning = "warning: " + answer + " alike, as a monochrome sensor's do, but " + c.source + " states " +
                      c.pattern + "; each phase is judged on its own as stated";
    return verdict;
  }
  // The stated greens are one diagonal's phases, red and blue the other's.
  const bool greensOnFalling = BayerColourAt(stated, 0, 0) == 1;  // phases 0 and 3
  const double* l = c.phaseLevels;
  const double greens = std::fabs(greensOnFalling ? l[0] - l[3] : l[1] - l[2]);
  const double others = std::fabs(greensOnFalling ? l[1] - l[2] : l[0] - l[3]);
  if (greens > GREEN_IMBALANCE && greens > NOISE_MARGIN * c.phaseNoise && others < greens / 2) {
    verdict.refusal = answer + ": the greens " + c.source + " states (" + c.pattern +
                      ") differ while its red and blue are alike, which suggests " +
                      (greensOnFalling ? "RGGB or BGGR" : "GRBG or GBRG") + retry;
  }
  return verdict;
}
