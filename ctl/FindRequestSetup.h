// What find and verify do first with their arguments: the options read as a
// find request (the same judgement for both), --dark-at auto's files grouped
// by the exposure they state, and the program's version and the command
// line for the report.
#pragma once

#include "ctl/CtlCommand.h"
#include "ctl/FindOptions.h"

// CTL_EXIT_SUCCESS with `options` filled, or the exit status after the
// refusal was told (with the usage of `command`).
int SetUpFindRequest(const ParsedArguments& parsed, const char* command, CtlStreams& io, FindOptions& options);
