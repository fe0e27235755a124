// What the frames could not tell, and what the finder therefore left out of
// the table: regions larger than a camera mends, and a dark's noise tails
// it cannot tell from hot pixels. One line each, for the summary and the report.
#pragma once

#include <string>
#include <vector>

#include "finder/result/FindResult.h"

std::vector<std::string> FrameLimitsLines(const AnalysisReport& report);
