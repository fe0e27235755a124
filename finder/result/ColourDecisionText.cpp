/*
 * Words the colour filter decision as its pattern followed by its origin: a stated source comes
 * before phases measured from the flats, and an assumption is the last resort.
 */
#include "finder/result/ColourDecisionText.h"

#include "finder/result/FigureText.h"

std::string PhaseLevelsText(const ColourDecision& colour) {
  std::string s;
  for (int p = 0; p < PHASES; ++p) s += (p ? ", " : "") + FigureText(colour.phaseLevels[p]);
  return s;
}

std::string ColourDecisionText(const AnalysisReport& report) {
  const ColourDecision& c = report.colour;
  std::string s = c.pattern;
  if (!c.source.empty()) {
    s += ", given by " + c.source;
  } else if (c.measured) {
    s += ", decided from the flats: their 2 x 2 phases answer " + PhaseLevelsText(c) + " of the brightest";
  } else {
    s += ", assumed: no flat frames to decide from";
  }
  // The optional flat figures are tested before their spreads are read, as a run may have none.
  if (c.perColour && report.flat && report.flat->perColour) {
    s += "; each colour judged against its own, spreads ";
    for (int p = 0; p < PHASES; ++p) s += (p ? ", " : "") + PercentText(report.flat->phaseSpreads[p]);
  }
  return s;
}
