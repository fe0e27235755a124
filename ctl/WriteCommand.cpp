// norrithctl write [--camera ID] [--no-verify] FILE|-: the table of a file
// (or standard input), checked as the dialog checks its box, written as
// Overwrite writes it, and read back.
#include <fstream>
#include <istream>

#include "ctl/CameraChoice.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOutput.h"
#include "ctl/TableBackup.h"
#include "ctl/TableSteps.h"
#include "defects/DefectTextParser.h"

namespace {

constexpr char kStandardInputName[] = "<stdin>";

// Through the stream itself, so that a failed read (badbit) is seen and not
// taken as the end of the table.
bool ReadWholeStream(std::istream& in, std::string& text) {
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (!in) break;
  }
  return !in.bad();
}

}  // namespace

int RunWriteCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess) {
  ParsedArguments parsed;
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!ParseArguments(arguments,
                      {{"--camera", true}, {"--no-verify", false}, {"--backup-dir", true}, {"--no-backup", false}},
                      parsed, error) ||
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
  // A table generator that failed leaves an empty file: that is no table to write.
  if (table.Empty()) {
    Tell(io.err, name + ": the table is empty: nothing written. To empty the camera's table, use norrithctl erase.");
    return CTL_EXIT_REFUSED_INPUT;
  }

  DefectTable current;
  if (const int status = ReadCameraTable(*library, camera, io.err, current)) return status;
  bool unchanged = false;
  const BackupChoice backup{!parsed.Has("--no-backup"), parsed.Value("--backup-dir").value_or("")};
  if (const int status = BackUpBeforeChange(camera, current, table, backup, io.err, unchanged)) return status;
  if (unchanged) return CTL_EXIT_SUCCESS;
  return WriteTableVerified(*library, camera, table, !parsed.Has("--no-verify"), io.err);
}
