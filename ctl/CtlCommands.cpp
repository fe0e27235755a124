#include <ostream>

#include "ctl/CtlCommand.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOutput.h"

// One file each.
int RunCamerasCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunReadCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunWriteCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunEraseCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunFindCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);

const std::vector<CtlCommand>& CtlCommands() {
  static const std::vector<CtlCommand> commands = {
      {"cameras", {{{"--json"}}}, &RunCamerasCommand},
      {"read", {{CAMERA_OPTION, {"-o", "FILE"}}}, &RunReadCommand},
      {"write", {{CAMERA_OPTION, {"--no-verify"}, BACKUP_FOLDER_OPTION, NO_BACKUP_OPTION}, "FILE|-"}, &RunWriteCommand},
      {"erase",
       {{CAMERA_OPTION,
         {"--no-verify"},
         BACKUP_FOLDER_OPTION,
         NO_BACKUP_OPTION,
         // The command line is the confirmation, so it must say so.
         {"--yes", nullptr, false, "Erasing empties the camera's table: confirm with --yes."}}},
       &RunEraseCommand},
      {"find",
       {{{"--dark", "FILE", true, "The option --dark (or --dark-at) needs at least one frame file."},
         {"--dark-at", "TIME FILE", true, nullptr, nullptr, nullptr, true},
         {"--flat", "FILE", true},
         {"--use-exposure", "TIME", false, nullptr, "--dark-at", "the prediction needs dark frames at stated exposures"},
         {"--temperature", "FRAMES_C,USE_C", false, nullptr, "--dark-at",
          "the prediction needs dark frames at stated exposures"},
         {"--doubling", "C", false, nullptr, "--temperature", "it scales the dark current between the temperatures"},
         {"--limits", "WIDTH,HEIGHT,CAPACITY"},
         {"--keep", "FILE"},
         {"--raw", "WIDTHxHEIGHTxBITS|WIDTHxHEIGHT:FORMAT"},
         {"--cfa", "RGGB|GRBG|GBRG|BGGR|none|auto"},
         {"--sigma", "K"},
         {"-o", "FILE"},
         {"--map", "FILE.svg"},
         {"--report", "FILE.html"},
         {"--progress"},
         CAMERA_OPTION,
         {"--write", nullptr, false, nullptr, "--camera", "the camera to write the table to"},
         {"--backup-dir", "DIR", false, nullptr, "--write", "the backup is of the table it replaces"},
         {"--no-backup", nullptr, false, nullptr, "--write", "the backup is of the table it replaces", true}}},
       &RunFindCommand},
  };
  return commands;
}

namespace {

void PrintUsage(std::ostream& stream, const CtlCommand& command) {
  stream << "usage: norrithctl " << Synopsis(command.name, command.syntax) << '\n';
}

void PrintUsage(std::ostream& stream) {
  for (const CtlCommand& command : CtlCommands()) PrintUsage(stream, command);
}

}  // namespace

int UsageError(CtlStreams& io, const char* commandName, const std::string& error) {
  Tell(io.err, error);
  for (const CtlCommand& command : CtlCommands()) {
    if (std::string(command.name) == commandName) PrintUsage(io.err, command);
  }
  return CTL_EXIT_USAGE;
}

int RunNorrithCtl(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibrarySession& session) {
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
    if (name != command.name) continue;
    ParsedArguments parsed;
    std::string error;
    if (!ParseArguments(std::vector<std::string>(arguments.begin() + 1, arguments.end()), command.syntax, parsed,
                        error)) {
      return UsageError(io, command.name, error);
    }
    return command.run(parsed, io, session);
  }
  Tell(io.err, "Unknown command \"" + name + "\".");
  PrintUsage(io.err);
  return CTL_EXIT_USAGE;
}
