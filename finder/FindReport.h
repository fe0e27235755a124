// The run's report as one self-contained HTML page (no script, no request
// outside itself): the run, the map, the distributions with their
// thresholds, the column and row means with the found lines, the table with
// the kept and the dropped entries and the budget, and the noise figures.
#pragma once

#include <string>
#include <vector>

#include "finder/FindRequest.h"
#include "finder/FindResult.h"

// What the report tells of the run beyond its result.
struct ReportRun {
  const FindRequest* request = nullptr;  // the frames, limits, command line and version
  std::string date;                      // when the run was made, UTC
};

std::string WriteFindReport(const FindResult& result, const ReportRun& run);
