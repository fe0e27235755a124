// The run's report as one self-contained HTML page (no script, no request
// outside itself): the run, the map, the distributions with their
// thresholds, the column and row means with the found lines, the table with
// the kept and the dropped entries and the budget, and the noise figures.
#pragma once

#include <string>
#include <vector>

#include "finder/FindArguments.h"
#include "finder/FindPlan.h"
#include "finder/FrameAnalysis.h"

// What the report tells of the run beyond the analysis and the plan.
struct ReportRun {
  const FindRequest* request = nullptr;
  std::string keepName;  // where the kept entries came from (empty: none)
  std::string date;      // when the run was made, UTC
  std::string mapSvg;    // the map, drawn as --map draws it
};

std::string WriteFindReport(const ReportRun& run, const AnalysisReport& report, const FindPlan& plan);
