/*
 * Takes a run through analysis, comparison and output in that order, each step filling or reading
 * the one result.
 */
#include "finder/VerifyRun.h"

#include "finder/FindRun.h"
#include "finder/outputs/VerifyOutputs.h"
#include "finder/plan/TableComparison.h"

int RunVerify(const VerifyRequest& request, const FrameOpener& open, std::ostream& out, std::ostream& err,
              FindProgress* progress) {
  FindResult result;
  if (const int status = AnalyseFrames(request.find, open, err, result.analysis, progress); status != FIND_OK)
    return status;
  result.verify = CompareWithTable(result.analysis.finds, request.table, request.tableName);
  // A failed write outranks the verdict, so FIND_OUTPUT_FAILED leaves open whether defects remain.
  if (!WriteVerifyOutputs(result, request.find, request.json, out, err)) return FIND_OUTPUT_FAILED;
  return result.verify->Passed() ? FIND_OK : FIND_DEFECTS_REMAIN;
}
