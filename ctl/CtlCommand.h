// norrithctl's subcommands: a table of names and functions. A subcommand is
// one entry here and one file that implements it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "camera/CameraLibrarySession.h"
#include "ctl/CtlArguments.h"

struct CtlStreams {
  std::istream& in;
  std::ostream& out;          // the result only
  std::ostream& err;          // messages, one line each
  bool errIsConsole = false;  // err is a console: progress may be rewritten in place
};

// Runs one subcommand on its arguments, parsed by its syntax; the exit status.
using CtlCommandRun = int (*)(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);

struct CtlCommand {
  const char* name;
  CommandSyntax syntax;  // its options and operands: the parser's rules and the usage alike
  CtlCommandRun run;
};

// Every subcommand, in the order the usage lists them. Adding an option is
// one entry in its command's syntax here.
const std::vector<CtlCommand>& CtlCommands();

// The whole program: `arguments` are those after the program's name.
int RunNorrithCtl(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibrarySession& session);

// Tells the one-line usage error and the command's synopsis; CTL_EXIT_USAGE.
int UsageError(CtlStreams& io, const char* commandName, const std::string& error);
