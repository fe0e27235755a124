// The run's summary for standard error: frames, noise, thresholds, finds by
// kind, the budget, and every dropped find with its severity.
#pragma once

#include <string>

#include "finder/result/FindResult.h"

std::string FormatFindSummary(const FindResult& result);
