// The run's summary for standard error: frames, noise, thresholds, finds by
// kind, the budget, and every dropped find with its severity.
#pragma once

#include <string>

#include "finder/result/FindResult.h"

std::string FormatFindSummary(const FindResult& result);

// Its first part, what the frames showed: frames, noise, thresholds, colour
// filter, dust, warnings and the finds by kind; verify's summary begins so.
std::string FormatAnalysisSummary(const FindResult& result);
