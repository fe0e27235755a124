// The run's report as one self-contained HTML page (no script, no request
// outside itself): the run (with the colour filter decision), the map, the
// distributions with their thresholds, the column and row means with the
// found lines, the table with the kept and the dropped entries, the dust
// shadows and the budget, and the noise figures.
#pragma once

#include <string>
#include <vector>

#include "finder/request/FindRequest.h"
#include "finder/result/FindResult.h"

// What the report tells of the run beyond its result.
struct ReportRun {
  const FindRequest* request = nullptr;  // the frames, limits, command line and version
  std::string date;                      // when the run was made, UTC
};

// map: the run's map as DrawDefectMap drew it for --map, embedded as it is.
std::string WriteFindReport(const FindResult& result, const std::string& map, const ReportRun& run);
