// The report's figure of an exposure series: the entries a table needs
// (in units) against the exposure of use, both on logarithmic axes, with the
// budget as a line and the exposure of use and the longest covered marked.
#pragma once

#include <optional>
#include <string>

#include "finder/result/FindResult.h"
#include "finder/series/ExposureSeries.h"

std::string DrawExposureCurve(const ExposureReport& report, std::optional<std::uint64_t> budget);

// The report's section of an exposure series: the summary's lines of it and
// the curve; empty without a series.
std::string ExposureSection(const FindResult& result);
