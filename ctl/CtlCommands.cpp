/*
 * Holds the table of subcommands and hands the program's words to the right one. RunNorrithCtl
 * answers help and version itself; otherwise it finds the command named by the first word, parses
 * the rest by that command's syntax and returns its function's status. Parser and usage lines draw
 * on the same table, so an option is stated once per command. Help that was asked for goes to
 * `out`, while errors and the usage that follows them go to `err`.
 */
#include <ostream>

#include "ctl/CtlCommand.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"

// One file each.
int RunCamerasCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
// These declarations must match the definitions in the commands' own files: one with other
// parameters would still compile and fail only at linking.
int RunReadCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunWriteCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunEraseCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunFindCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);
int RunVerifyCommand(const ParsedArguments& arguments, CtlStreams& io, CameraLibrarySession& session);

// find writes only with --write, and backs up only what it writes over.
constexpr const char* BACKUP_WITHIN_WRITE_WHY = "the backup is of the table it replaces";
// The exposure of use and the temperatures scale what the series measured.
constexpr const char* PREDICTION_WHY = "the prediction needs dark frames at stated exposures";

// The order within an option list carries meaning: an option marked orPrevious is the alternative
// of the entry directly before it, so inserting or moving an entry can pair the wrong two. Within
// ties a shared option to another for one command only: BACKUP_FOLDER_OPTION stands alone in write
// and erase but needs WRITE_OPTION in find. The table is built on the first call, and the returned
// reference stays valid afterwards.
const std::vector<CtlCommand>& CtlCommands() {
  static const std::vector<CtlCommand> COMMANDS = {
      {"cameras", {{JSON_OPTION}}, &RunCamerasCommand},
      {"read", {{CAMERA_OPTION, OUTPUT_OPTION}}, &RunReadCommand},
      {"write",
       {{CAMERA_OPTION, NO_VERIFY_OPTION, BACKUP_FOLDER_OPTION, NO_BACKUP_OPTION}, "FILE|-"},
       &RunWriteCommand},
      {"erase",
       {{CAMERA_OPTION, NO_VERIFY_OPTION, BACKUP_FOLDER_OPTION, NO_BACKUP_OPTION, YES_OPTION}},
       &RunEraseCommand},
      {"find",
       {{DARK_OPTION,
         DARK_AT_OPTION,
         Within(USE_EXPOSURE_OPTION, DARK_AT_OPTION, PREDICTION_WHY),
         Within(TEMPERATURE_OPTION, DARK_AT_OPTION, PREDICTION_WHY),
         Within(DOUBLING_OPTION, TEMPERATURE_OPTION, "it scales the dark current between the temperatures"),
         FLAT_OPTION,
         FLAT_AT_OPTION,
         LIMITS_OPTION,
         KEEP_OPTION,
         RAW_OPTION,
         CFA_OPTION,
         SIGMA_OPTION,
         OUTPUT_OPTION,
         MAP_OPTION,
         REPORT_OPTION,
         PROGRESS_OPTION,
         CAMERA_OPTION,
         WRITE_OPTION,
         Within(BACKUP_FOLDER_OPTION, WRITE_OPTION, BACKUP_WITHIN_WRITE_WHY),
         Within(NO_BACKUP_OPTION, WRITE_OPTION, BACKUP_WITHIN_WRITE_WHY),
         Within(FORCE_OPTION, WRITE_OPTION, "it lets a table of implausible finds be written")}},
       &RunFindCommand},
      // find's judgement on frames taken with the correction on, against a table.
      {"verify",
       {{DARK_OPTION, DARK_AT_OPTION, Within(USE_EXPOSURE_OPTION, DARK_AT_OPTION, PREDICTION_WHY),
         Within(TEMPERATURE_OPTION, DARK_AT_OPTION, PREDICTION_WHY),
         Within(DOUBLING_OPTION, TEMPERATURE_OPTION, "it scales the dark current between the temperatures"),
         FLAT_OPTION, FLAT_AT_OPTION, RAW_OPTION, CFA_OPTION, SIGMA_OPTION, JSON_OPTION, REPORT_OPTION,
         Required(CAMERA_OPTION, "The command verify needs --camera ID or --table FILE: the table to compare with."),
         TABLE_OPTION, Within(LIMITS_OPTION, TABLE_OPTION, "the camera's limits check the table's lines")}},
       &RunVerifyCommand},
  };
  return COMMANDS;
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
  TellMessage(io.err, error);
  for (const CtlCommand& command : CtlCommands()) {
    // Both names are char pointers; without the std::string, == would compare addresses instead of
    // text. A name not in the table prints the error without a usage line.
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
  // Taken before the table is searched, so a subcommand called "help" could not be reached.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(io.out);
    return CTL_EXIT_SUCCESS;
  }
  if (name == "--version") {
    io.out << "norrithctl " << NORRITH_VERSION_TEXT << '\n';
    return CTL_EXIT_SUCCESS;
  }
  for (const CtlCommand& command : CtlCommands()) {
    if (name != command.name) continue;
    // A command's own help, wherever it stands among its options.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      // Looked for before parsing, so that asking for help shows the usage even when a required
      // option is left out or another word is wrong.
      if (arguments[i] != "--help" && arguments[i] != "-h") continue;
      PrintUsage(io.out, command);
      return CTL_EXIT_SUCCESS;
    }
    ParsedArguments parsed;
    std::string error;
    // The first word exists, as the empty case has returned above. It is cut off here, so
    // `parsed.words` begins after the command's name.
    if (!ParseArguments(std::vector<std::string>(arguments.begin() + 1, arguments.end()), command.syntax, parsed,
                        error)) {
      return UsageError(io, command.name, error);
    }
    // The session is first handed on here, so help, version and usage errors are answered without
    // obtaining or starting the camera library.
    return command.run(parsed, io, session);
  }
  TellMessage(io.err, "Unknown command \"" + name + "\".");
  // With no command to go by, the usage of every command is shown, where UsageError shows just
  // one.
  PrintUsage(io.err);
  return CTL_EXIT_USAGE;
}
