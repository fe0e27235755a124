/*
 * Prepares a request in a fixed order: options read, files grouped by stated exposure where
 * needed, then version and command line added for the report.
 */
#include "ctl/FindRequestSetup.h"

#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "ctl/FindCommandLine.h"
#include "finder/frames/StatedExposures.h"
#include "finder/request/FindRequestCheck.h"

int SetUpFindRequest(const ParsedArguments& parsed, const char* command, CtlStreams& io, FindOptions& options) {
  std::string error;
  if (!ReadFindOptions(parsed, options, error)) return UsageError(io, command, error);
  FindRequest& request = options.request;
  if (!options.statedExposurePaths.empty()) {
    // A failure here is refused input and not wrong usage, so the usage is not shown.
    if (!GroupByStatedExposure(options.statedExposurePaths, request.darkGroups, error)) {
      TellMessage(io.err, error);
      return CTL_EXIT_REFUSED_INPUT;
    }
    // ReadFindOptions left this check out for such files, so it runs now that the groups are
    // complete.
    if (!CheckFindRequest(request, error)) return UsageError(io, command, error);
  }
  request.version = NORRITH_VERSION_TEXT;
  request.commandLine = FindCommandLine(parsed.words, command);
  return CTL_EXIT_SUCCESS;
}
