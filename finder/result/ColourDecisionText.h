// What was decided of the colour filter and from what, in the words of the
// summary's "colour filter:" line and the report's run table.
#pragma once

#include <string>

#include "finder/result/FindResult.h"

std::string ColourDecisionText(const AnalysisReport& report);

// Each 2 x 2 phase's median response, of the brightest's: "0.5, 1, 1, 0.61".
std::string PhaseLevelsText(const ColourDecision& colour);
