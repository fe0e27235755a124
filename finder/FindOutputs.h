// The documents of one find run, each read from the run's one result and
// written all or nothing: the table's text, the map (drawn once; the report
// embeds that same drawing) and the report where the request asks for them;
// then the summary.
#pragma once

#include <ostream>

#include "finder/FindRequest.h"
#include "finder/FindResult.h"
#include "output/OutputFiles.h"

// table: the table's text and where it goes. FIND_OK with the summary on
// err, or FIND_OUTPUT_FAILED with the failure's one line and nothing written.
int WriteFindOutputs(const FindResult& result, const FindRequest& request, const OutputFile& table, std::ostream& out,
                     std::ostream& err);
