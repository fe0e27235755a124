// camsim: changes or shows the description file from outside the process
// that runs the library.
//   camsim [--file F] attach <id> [label=..] [width=..] [height=..] [capacity=..] [support=..]
//                     | detach <id> | lock <id> | unlock <id>
//                     | fail <operation> <n> [every] [status=<s>|silently] [camera=..] [register=..]
//                       [address=..] | drop <id> <k>
//                     | clear-faults | delay <ms> | show <id>
//                     | frames <id> [--dark N] [--flat N] --out DIR
// The file is --file F, else TAVLIN_SIM_CONFIG; frames without either use
// the built-in camera.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs one command; returns the process exit code (0 done, 1 refused).
int RunCamsim(const std::vector<std::string>& args, const std::string& environmentFile, std::ostream& out,
              std::ostream& err);
