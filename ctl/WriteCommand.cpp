// norrithctl write [--camera ID] [--no-verify] [--backup-dir DIR | --no-backup] FILE|-:
// the table of a file (or standard input), checked as the dialog checks its
// box, written as Overwrite writes it, and read back.
#include "ctl/CameraChoice.h"
#include "ctl/CameraTableTransfers.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlInput.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"
#include "ctl/TableBackup.h"
#include "defects/DefectTextParser.h"

int RunWriteCommand(const ParsedArguments& parsed, CtlStreams& io, CameraLibrarySession& session) {
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!CameraIdOption(parsed, cameraId, error)) return UsageError(io, "write", error);
  if (parsed.operands.size() != 1) return UsageError(io, "write", "Name one table file, or - for standard input.");

  // The input is read before any camera is touched.
  const std::string& path = parsed.operands.front();
  std::string text;
  if (!ReadInputText(path, io.in, io.err, text)) return CTL_EXIT_REFUSED_INPUT;

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  if (const int status = StartAndChooseCamera(session, cameraId, io.err, library, camera)) return status;

  DefectTable table;
  DefectTextRefusal refusal;
  if (!ParseDefectText(text, camera.limits, table, refusal)) {
    TellMessage(io.err, DescribeTextRefusal(InputName(path), refusal, camera.limits));
    return CTL_EXIT_REFUSED_INPUT;
  }
  // A table generator that failed leaves an empty file: that is no table to write.
  if (table.Empty()) {
    TellMessage(
        io.err,
        InputName(path) + ": the table is empty: nothing written. To empty the camera's table, use norrithctl erase.");
    return CTL_EXIT_REFUSED_INPUT;
  }

  DefectTable current;
  if (const int status = ReadTableOrTell(*library, camera, io.err, current)) return status;
  bool unchanged = false;
  if (const int status = BackUpBeforeChange(camera, current, table, BackupChoiceOf(parsed), io.err, unchanged)) {
    return status;
  }
  if (unchanged) return CTL_EXIT_SUCCESS;
  return WriteTableVerified(*library, camera, table, !parsed.Has(NO_VERIFY_OPTION), io.err);
}
