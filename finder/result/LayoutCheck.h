// Whether a colour filter stated for a run (by --cfa or a pixel format's
// name) agrees with what the flats' 2 x 2 phases measured. A sensor judged
// under the wrong layout gives a confident, wrong table, so a contradiction
// is refused; a stated filter over phases that answer alike is only told (a
// colour sensor under light that suits it can look so).
#pragma once

#include <string>

#include "finder/result/FindResult.h"

// How the console names a colour filter it was given, and what a refusal of it asks for.
constexpr char CFA_SOURCE[] = "--cfa";
constexpr char STATED_LAYOUT_RETRY[] = "; state the sensor's pattern, or --cfa auto to decide from the flats";

struct LayoutVerdict {
  std::string refusal;  // one line: the phase levels measured and what they suggest; empty when none
  std::string warning;  // one line beginning "warning: "; empty when none
};

LayoutVerdict CheckStatedLayout(const AnalysisReport& report);
