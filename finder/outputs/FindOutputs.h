// The documents of one find run, each read from the run's one result and
// written all or nothing: the table's text, the map (drawn once; the report
// embeds that same drawing) and the report where the request asks for them;
// then the summary.
#pragma once

#include <ostream>

#include "finder/request/FindRequest.h"
#include "finder/result/FindResult.h"
#include "output/OutputFiles.h"

// table: the table's text and where it goes. True with the summary on err;
// false with the failure's one line on err and nothing written.
bool WriteFindOutputs(const FindResult& result, const FindRequest& request, const OutputFile& table, std::ostream& out,
                      std::ostream& err);
