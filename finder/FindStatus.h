// A find run's exit statuses: norrithctl's own (ctl/CtlExit.h; the command
// checks at compile time that they agree).
#pragma once

enum FindStatus : int {
  FIND_OK = 0,
  FIND_WRONG_USAGE = 1,
  FIND_REFUSED_INPUT = 2,   // frames, limits that do not fit them, a kept line
  FIND_OUTPUT_FAILED = 7,   // standard output, -o or --map could not be written
  FIND_CANCELLED = 130,     // the caller's progress asked to stop; nothing written
};
