// norrithctl erase [--camera ID] [--no-verify] [--backup-dir DIR | --no-backup] --yes:
// empties the camera's table.
#include "ctl/CameraChoice.h"
#include "ctl/CameraTableTransfers.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOptions.h"
#include "ctl/TableBackup.h"

int RunEraseCommand(const ParsedArguments& parsed, CtlStreams& io, CameraLibrarySession& session) {
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!CameraIdOption(parsed, cameraId, error)) return UsageError(io, "erase", error);

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  // Zero means success in each step, so any other status ends the command as its exit code.
  // Reading the table needs the library and camera chosen here.
  if (const int status = StartAndChooseCamera(session, cameraId, io.err, library, camera)) return status;
  DefectTable current;
  if (const int status = ReadTableOrTell(*library, camera, io.err, current)) return status;
  bool unchanged = false;
  // The empty table stands for the content after erasing. A nonzero status returns before the
  // erase, so the camera keeps its table when the backup fails.
  if (const int status =
          BackUpBeforeChange(camera, current, DefectTable(), BackupChoiceOf(parsed), io.err, unchanged)) {
    return status;
  }
  if (unchanged) return CTL_EXIT_SUCCESS;
  return EraseTableVerified(*library, camera, !parsed.Has(NO_VERIFY_OPTION), io.err);
}
