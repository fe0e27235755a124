// The run's summary for standard error: frames, noise, thresholds, finds by
// kind, the budget, and every dropped find with its severity; the colour
// filter decided and the dust shadows given no entry.
#pragma once

#include <string>

#include "finder/FindPlan.h"
#include "finder/FrameAnalysis.h"

// keepName: where the kept entries came from (empty when none were given).
std::string FormatFindSummary(const AnalysisReport& report, const FindPlan& plan, const std::string& keepName);

// "X, Y, W, H" of an entry, without the line break.
std::string EntryText(const DefectEntry& entry);

// "shadow at X, Y, D pixels across, P % deep".
std::string DustShadowText(const DustShadow& shadow);
