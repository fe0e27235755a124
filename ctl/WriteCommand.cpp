// norrithctl write [--camera ID] [--no-verify] FILE|-: the table of a file
// (or standard input), checked as the dialog checks its box, written as
// Overwrite writes it, and read back.
#include <fstream>
#include <istream>
#include <iterator>
#include <sstream>

#include "ctl/CameraChoice.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOutput.h"
#include "ctl/TableSteps.h"
#include "defects/DefectTextParser.h"

namespace {

constexpr char kStandardInputName[] = "<stdin>";

bool ReadWholeStream(std::istream& in, std::string& text) {
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

}  // namespace

int RunWriteCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess) {
  ParsedArguments parsed;
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!ParseArguments(arguments, {{"--camera", true}, {"--no-verify", false}}, parsed, error) ||
      !CameraIdOption(parsed, cameraId, error)) {
    return UsageError(io, "write", error);
  }
  if (parsed.positionals.size() != 1) return UsageError(io, "write", "Name one table file, or - for standard input.");

  // The input is read before any camera is touched.
  const std::string& path = parsed.positionals.front();
  const bool standardInput = path == "-";
  const std::string name = standardInput ? kStandardInputName : path;
  std::string text;
  if (standardInput) {
    if (!ReadWholeStream(io.in, text)) {
      Tell(io.err, "Cannot read standard input.");
      return CTL_EXIT_REFUSED_INPUT;
    }
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file || !ReadWholeStream(file, text)) {
      Tell(io.err, "Cannot read " + path + ".");
      return CTL_EXIT_REFUSED_INPUT;
    }
  }

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  if (const int status = StartAndChooseCamera(libraryAccess, cameraId, io.err, library, camera)) return status;

  DefectTable table;
  DefectTextRefusal refusal;
  if (!ParseDefectText(text, camera.limits, table, refusal)) {
    Tell(io.err, name + ":" + std::to_string(refusal.line) + ": " +
                     DescribeRefusal(refusal.verdict, camera.limits).message);
    return CTL_EXIT_REFUSED_INPUT;
  }
  return WriteTableVerified(*library, camera, table, !parsed.Has("--no-verify"), io.err);
}
