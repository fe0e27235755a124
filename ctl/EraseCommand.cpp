// norrithctl erase [--camera ID] [--no-verify] --yes: empties the camera's table.
#include "ctl/CameraChoice.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/TableBackup.h"
#include "ctl/TableSteps.h"

int RunEraseCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess) {
  ParsedArguments parsed;
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!ParseArguments(arguments, {{"--camera", true},
                                  {"--yes", false},
                                  {"--no-verify", false},
                                  {"--backup-dir", true},
                                  {"--no-backup", false}}, parsed, error) ||
      !CameraIdOption(parsed, cameraId, error)) {
    return UsageError(io, "erase", error);
  }
  if (!parsed.positionals.empty()) return UsageError(io, "erase", "Unexpected argument " + parsed.positionals[0] + ".");
  // The command line is the confirmation, so it must say so.
  if (!parsed.Has("--yes")) return UsageError(io, "erase", "Erasing empties the camera's table: confirm with --yes.");

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  if (const int status = StartAndChooseCamera(libraryAccess, cameraId, io.err, library, camera)) return status;
  DefectTable current;
  if (const int status = ReadCameraTable(*library, camera, io.err, current)) return status;
  bool unchanged = false;
  const BackupChoice backup{!parsed.Has("--no-backup"), parsed.Value("--backup-dir").value_or("")};
  if (const int status = BackUpBeforeChange(camera, current, DefectTable(), backup, io.err, unchanged)) return status;
  if (unchanged) return CTL_EXIT_SUCCESS;
  return EraseTableVerified(*library, camera, !parsed.Has("--no-verify"), io.err);
}
