// One find run, `norrithctl find` and the dialog's Find: reads the dark and
// flat frames, finds the defects, fits them to the table's budget around the
// kept entries, and writes the table in the dialog's text form (standard
// output or -o), the map (--map), the report (--report) and the summary (to
// err). Portable: frames are opened through the given opener, and a caller
// may supply the limits and the kept table itself.
#pragma once

#include <ostream>
#include <string>

#include "defects/DefectTable.h"
#include "finder/FindProgress.h"
#include "finder/frames/FrameReader.h"
#include "finder/request/FindRequest.h"
#include "finder/result/FindResult.h"

// The command's exit statuses: norrithctl's own (ctl/CtlExit.h; the command
// checks at compile time that they agree).
enum FindStatus : int {
  FIND_OK = 0,
  FIND_WRONG_USAGE = 1,
  FIND_REFUSED_INPUT = 2,   // frames, limits that do not fit them, a kept line
  FIND_OUTPUT_FAILED = 7,   // standard output, -o or --map could not be written
  FIND_DEFECTS_REMAIN = 9,  // verify: frames taken with the correction on still show defects
  FIND_CANCELLED = 130,     // the caller's progress asked to stop; nothing written
};

// Errors go to err as one line naming the file and the fault; then nothing
// is written to -o or --map. On success table (when given) receives the
// table written.
// progress, when given, hears of each frame and may stop the run.
// implausible, when given, receives on success the summary's one line
// saying the finds are more than a sensor plausibly has, or is emptied.
int RunFind(const FindRequest& request, const FrameOpener& open, std::ostream& out, std::ostream& err,
            DefectTable* table = nullptr, FindProgress* progress = nullptr, std::string* implausible = nullptr);

// The frames read and judged as RunFind reads and judges them, and no more:
// for a caller that compares the finds with a table of its own rather than
// planning one. Statuses and errors as RunFind's; nothing is written.
int AnalyseFrames(const FindRequest& request, const FrameOpener& open, std::ostream& err, AnalysisReport& report,
                  FindProgress* progress = nullptr);
