// The summary's lines of an exposure series: the groups, the fit, the
// conditions judged at, how far the prediction holds, the entries only the
// prediction made, and the longest exposure the budget covers.
#pragma once

#include <string>

#include "finder/FindResult.h"

// Empty when the run had no exposure series.
std::string ExposureSummaryLines(const FindResult& result);
