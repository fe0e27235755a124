// norrithctl's subcommands: a table of names and functions. A subcommand is
// one entry here and one file that implements it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "camera/CameraLibrary.h"

struct CtlStreams {
  std::istream& in;
  std::ostream& out;  // the result only
  std::ostream& err;  // messages, one line each
  bool errIsConsole = false;  // err is a console: progress may be rewritten in place
};

// The camera library as a command gets it: loaded and started on first use,
// shut down when this goes.
class CameraLibraryAccess {
 public:
  virtual ~CameraLibraryAccess() = default;
  // The started library, or null after telling why on `err`.
  virtual const CameraLibrary* Start(std::ostream& err) = 0;
};

// Runs one subcommand with the arguments that follow its name; the exit status.
using CtlCommandRun = int (*)(const std::vector<std::string>& arguments, CtlStreams& io,
                              CameraLibraryAccess& libraryAccess);

struct CtlCommand {
  const char* name;
  const char* usage;  // the synopsis after "norrithctl "
  CtlCommandRun run;
};

// Every subcommand, in the order the usage lists them.
const std::vector<CtlCommand>& CtlCommands();

// The whole program: `arguments` are those after the program's name.
int RunNorrithCtl(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess);

// Tells the one-line usage error and the command's synopsis; CTL_EXIT_USAGE.
int UsageError(CtlStreams& io, const char* commandName, const std::string& error);
