/*
 * Gathers the run's output texts first and hands them to one WriteOutputs call, so that a failure
 * leaves a single error line on err and no summary.
 */
#include "finder/outputs/FindOutputs.h"

#include <ctime>
#include <string>
#include <vector>

#include "finder/outputs/DefectMap.h"
#include "finder/outputs/FindReport.h"
#include "finder/outputs/FindSummary.h"
#include "output/UtcTime.h"

bool WriteFindOutputs(const FindResult& result, const FindRequest& request, const OutputFile& table, std::ostream& out,
                      std::ostream& err) {
  std::vector<OutputFile> files{table};
  // The report embeds the map, so a request for the report alone also has it drawn, though no map
  // file is listed then.
  const bool mapped = !request.mapPath.empty() || !request.reportPath.empty();
  const std::string map = mapped ? DrawDefectMap(result) : std::string();
  if (!request.mapPath.empty()) files.push_back({request.mapPath, map});
  if (!request.reportPath.empty()) {
    const std::string date = FormatUtc(std::time(nullptr), "%Y-%m-%d %H:%M:%S UTC");
    files.push_back({request.reportPath, WriteFindReport(result, map, {&request, date})});
  }
  std::string error;
  if (!WriteOutputs(files, out, error)) {
    err << error << "\n";
    return false;
  }
  err << FormatFindSummary(result);
  return true;
}
