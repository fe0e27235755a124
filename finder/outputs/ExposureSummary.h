// The summary's lines of an exposure series: the groups, the fit, the
// conditions judged at, how far the prediction holds, the entries only the
// prediction made, and the longest exposure the budget covers.
#pragma once

#include <string>

#include "finder/result/FindResult.h"

// What the console names for a budget where none was given; the dialog,
// which has no options, says it in its own words.
constexpr char NO_BUDGET_HINT[] = " (--limits or --camera)";

// Empty when the run had no exposure series.
std::string ExposureSummaryLines(const FindResult& result);
