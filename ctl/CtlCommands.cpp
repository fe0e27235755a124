#include <ostream>

#include "ctl/CtlCommand.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOutput.h"

// One file each.
int RunCamerasCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess);
int RunReadCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess);
int RunWriteCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess);
int RunEraseCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess);
int RunFindCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess);

const std::vector<CtlCommand>& CtlCommands() {
  static const std::vector<CtlCommand> commands = {
      {"cameras", "cameras [--json]", &RunCamerasCommand},
      {"read", "read [--camera ID] [-o FILE]", &RunReadCommand},
      {"write", "write [--camera ID] [--no-verify] [--backup-dir DIR | --no-backup] FILE|-", &RunWriteCommand},
      {"erase", "erase [--camera ID] [--no-verify] [--backup-dir DIR | --no-backup] --yes", &RunEraseCommand},
      {"find",
       "find --dark FILE... [--flat FILE...] [--limits WIDTH,HEIGHT,CAPACITY] [--keep FILE] "
       "[--raw WIDTHxHEIGHTxBITS|WIDTHxHEIGHT:FORMAT] [--cfa RGGB|GRBG|GBRG|BGGR|none|auto] [--sigma K] [-o FILE] "
       "[--map FILE.svg] [--report FILE.html] [--progress] [--camera ID [--write [--backup-dir DIR | --no-backup]]]",
       &RunFindCommand},
  };
  return commands;
}

namespace {

void PrintUsage(std::ostream& stream) {
  for (const CtlCommand& command : CtlCommands()) stream << "usage: norrithctl " << command.usage << '\n';
}

}  // namespace

int UsageError(CtlStreams& io, const char* commandName, const std::string& error) {
  Tell(io.err, error);
  for (const CtlCommand& command : CtlCommands()) {
    if (std::string(command.name) == commandName) io.err << "usage: norrithctl " << command.usage << '\n';
  }
  return CTL_EXIT_USAGE;
}

int RunNorrithCtl(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess) {
  if (arguments.empty()) {
    PrintUsage(io.err);
    return CTL_EXIT_USAGE;
  }
  const std::string& name = arguments.front();
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(io.out);
    return CTL_EXIT_SUCCESS;
  }
  for (const CtlCommand& command : CtlCommands()) {
    if (name == command.name) {
      return command.run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), io, libraryAccess);
    }
  }
  Tell(io.err, "Unknown command \"" + name + "\".");
  PrintUsage(io.err);
  return CTL_EXIT_USAGE;
}
