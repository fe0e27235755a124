/*
 * Turns a finished verify run into its documents and writes them. WriteVerifyOutputs builds the
 * documents in memory from the run's one VerifyOutcome, hands them to WriteOutputs in a single
 * call, and adds the summary to err only once that has succeeded. The listing and the JSON both
 * take their verdict from VerifyVerdict, so the two forms cannot disagree on it.
 */
#include "finder/outputs/VerifyOutputs.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "finder/outputs/DefectMap.h"
#include "finder/outputs/FindReport.h"
#include "finder/outputs/FindSummary.h"
#include "finder/result/FigureText.h"
#include "output/JsonText.h"
#include "output/OutputFiles.h"
#include "output/UtcTime.h"

namespace {

constexpr char LINE_END[] = "\r\n";

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// These lines end in a bare LF, unlike the documents, since they go to err straight after the
// analysis summary. The noun follows the count: "1 entry" but "0 entries".
std::string VerifySummaryLines(const VerifyOutcome& v) {
  const std::size_t entries = v.table.Count(), remaining = v.remaining.size();
  return "table: " + v.tableName + ", " + std::to_string(entries) + (entries == 1 ? " entry\n" : " entries\n") +
         "remaining: " + std::to_string(remaining) + (remaining == 1 ? " defect: " : " defects: ") +
         std::to_string(v.Inside()) + " inside entries, not masked by the camera; " + std::to_string(v.Outside()) +
         " outside the table, which misses them\n";
}

}  // namespace

std::string FormatVerifyListing(const VerifyOutcome& outcome) {
  std::string s;
  for (const RemainingDefect& r : outcome.remaining) {
    s += EntryText(r.find.rect) + "  " + FindKindName(r.find.kind) + ", severity " + FigureText(r.find.severity) +
         ", " + VerifySideText(r.inside) + LINE_END;
  }
  return s + VerifyVerdict(outcome) + LINE_END;
}

std::string FormatVerifyJson(const VerifyOutcome& outcome) {
  std::string json = std::string("{") + LINE_END;
  json += "  \"passed\": " + std::string(outcome.Passed() ? "true" : "false") + "," + LINE_END;
  json += "  \"verdict\": " + JsonString(VerifyVerdict(outcome), JsonBytes::Utf8) + "," + LINE_END;
  json += "  \"table\": " + JsonString(outcome.tableName, JsonBytes::Utf8) + "," + LINE_END;
  json += "  \"entries\": " + std::to_string(outcome.table.Count()) + "," + LINE_END;
  json += "  \"remaining\": [";
  for (std::size_t i = 0; i < outcome.remaining.size(); ++i) {
    const RemainingDefect& r = outcome.remaining[i];
    // The comma goes before each element but the first, so none is left trailing after the last.
    json += std::string(i ? "," : "") + LINE_END + "    {\"x\": " + std::to_string(r.find.rect.x) +
            ", \"y\": " + std::to_string(r.find.rect.y) + ", \"width\": " + std::to_string(r.find.rect.width) +
            ", \"height\": " + std::to_string(r.find.rect.height) +
            ", \"kind\": " + JsonString(FindKindName(r.find.kind), JsonBytes::Utf8) +
            ", \"severity\": " + JsonNumber(r.find.severity) + ", \"inside\": " + (r.inside ? "true" : "false") + "}";
  }
  // With no defects the array closes at once as []; otherwise its bracket goes on a line of its
  // own.
  if (!outcome.remaining.empty()) json += std::string(LINE_END) + "  ";
  return json + "]" + LINE_END + "}" + LINE_END;
}

bool WriteVerifyOutputs(const FindResult& result, const FindRequest& request, bool json, std::ostream& out,
                        std::ostream& err) {
  const VerifyOutcome& outcome = *result.verify;
  // The listing or the JSON goes under the standard output path, beside the report if one is asked
  // for, so one WriteOutputs call handles both.
  std::vector<OutputFile> files{
      {STANDARD_OUTPUT_PATH, json ? FormatVerifyJson(outcome) : FormatVerifyListing(outcome)}};
  if (!request.reportPath.empty()) {
    const std::string date = FormatUtc(std::time(nullptr), "%Y-%m-%d %H:%M:%S UTC");
    files.push_back({request.reportPath, WriteFindReport(result, DrawVerifyMap(result), {&request, date})});
  }
  std::string error;
  // Returning here keeps the summary off err, which then holds the failure's line alone.
  if (!WriteOutputs(files, out, error)) {
    err << error << "\n";
    return false;
  }
  err << FormatAnalysisSummary(result) << VerifySummaryLines(outcome);
  return true;
}
