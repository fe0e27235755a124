// verify's documents, each read from the run's one result: the listing of
// the defects that remain (each with its rectangle, kind and side of the
// table) and the verdict, as text or JSON, to standard output; the report
// where the request asks for it; then the summary.
#pragma once

#include <ostream>
#include <string>

#include "finder/request/FindRequest.h"
#include "finder/result/FindResult.h"

// One line per defect ("12, 40, 1, 1  hot, severity 23.1, outside the
// table"), then the verdict; lines end in CR LF, as the other results'.
std::string FormatVerifyListing(const VerifyOutcome& outcome);

// {"passed", "verdict", "table", "entries", "remaining": [{"x", "y",
// "width", "height", "kind", "severity", "inside"}, ...]}.
std::string FormatVerifyJson(const VerifyOutcome& outcome);

// True with the summary on err; false with the failure's one line on err
// and nothing written. result.verify must be set.
bool WriteVerifyOutputs(const FindResult& result, const FindRequest& request, bool json, std::ostream& out,
                        std::ostream& err);
