// norrithctl find ...: the frame analysis on frame files. Without --camera
// the camera library is never loaded; with it, the camera gives the limits
// and the table to keep, and with --write it takes the result, verified.
#include <optional>
#include <sstream>
#include <string>

#include "ctl/CameraChoice.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOutput.h"
#include "ctl/ProgressLine.h"
#include "ctl/TableBackup.h"
#include "ctl/TableSteps.h"
#include "finder/FindTool.h"
#include "finder/io/FrameFile.h"
#include "output/OutputFiles.h"

// The analysis sits below the console program and keeps its own names for
// the statuses it returns; they must be norrithctl's.
constexpr bool SameStatus(FindStatus find, CtlExit ctl) { return static_cast<int>(find) == static_cast<int>(ctl); }
static_assert(SameStatus(FIND_OK, CTL_EXIT_SUCCESS) && SameStatus(FIND_WRONG_USAGE, CTL_EXIT_USAGE) &&
                  SameStatus(FIND_REFUSED_INPUT, CTL_EXIT_REFUSED_INPUT) && SameStatus(FIND_OUTPUT_FAILED, CTL_EXIT_OUTPUT_FAILED),
              "find's exit statuses are norrithctl's");

int RunFindCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess) {
  FindRequest request;
  std::string error;
  if (!ParseFindArguments(arguments, request, error)) return UsageError(io, "find", error);
  request.version = NORRITH_VERSION_TEXT;
  request.commandLine = "norrithctl find";
  for (const std::string& argument : arguments) {
    const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    request.commandLine += " " + (quote ? "\"" + argument + "\"" : argument);
  }
  std::optional<std::uint32_t> cameraId;
  if (!request.cameraId.empty()) {
    std::uint32_t id = 0;
    if (!CameraIdText(request.cameraId, id, error)) return UsageError(io, "find", error);
    cameraId = id;
    if (!request.keepPath.empty()) {
      return UsageError(io, "find", "--keep and --camera cannot be used together: the camera's table is kept");
    }
  } else if (request.write) {
    return UsageError(io, "find", "--write needs --camera ID: the camera to write the table to");
  }
  if (!request.write && (request.noBackup || !request.backupFolder.empty())) {
    return UsageError(io, "find", "--backup-dir and --no-backup go with --write: the backup is of the table it replaces");
  }

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  DefectTable current;
  if (cameraId) {
    if (const int status = StartAndChooseCamera(libraryAccess, cameraId, io.err, library, camera)) return status;
    if (const int status = ReadCameraTable(*library, camera, io.err, current)) return status;
    request.limits = FindLimits{camera.limits.sensorWidth, camera.limits.sensorHeight, camera.limits.capacityUnits / 4};
    request.keepTable = current;
    request.keepName = "camera " + std::to_string(camera.cameraId) + "'s table";
  }

  DefectTable found;
  int status = 0;
  if (io.errIsConsole) {
    // The table and the messages are held until the progress line is cleared,
    // so that none of their lines starts within it.
    ProgressLine progress(io.err, ProgressForm::InPlace);
    std::ostringstream out, err;
    status = RunFind(request, &OpenFrameFile, out, err, &found, &progress);
    progress.End();
    io.err << err.str() << std::flush;
    if (!out.str().empty() && !WriteStandardOutput(io.out, out.str(), error)) {
      Tell(io.err, error);
      return CTL_EXIT_OUTPUT_FAILED;
    }
  } else if (request.progress) {
    ProgressLine progress(io.err, ProgressForm::PerPhase);
    status = RunFind(request, &OpenFrameFile, io.out, io.err, &found, &progress);
  } else {
    status = RunFind(request, &OpenFrameFile, io.out, io.err, &found);
  }
  if (status != 0) return status;
  if (!request.write) return CTL_EXIT_SUCCESS;
  // The table read for keeping is the one the backup saves.
  bool unchanged = false;
  const BackupChoice backup{!request.noBackup, request.backupFolder};
  if (const int status = BackUpBeforeChange(camera, current, found, backup, io.err, unchanged)) return status;
  if (unchanged) return CTL_EXIT_SUCCESS;
  return WriteTableVerified(*library, camera, found, true, io.err);
}
