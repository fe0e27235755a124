// norrithctl find ...: the frame analysis on frame files. Without --camera
// the camera library is never loaded; with it, the camera gives the limits
// and the table to keep, and with --write it takes the result, verified.
#include <optional>
#include <sstream>
#include <string>

#include "ctl/CameraChoice.h"
#include "ctl/CameraTableTransfers.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlInput.h"
#include "ctl/CtlMessage.h"
#include "ctl/FindRequestSetup.h"
#include "ctl/ProgressLine.h"
#include "ctl/TableBackup.h"
#include "finder/FindRun.h"
#include "finder/frames/FrameFile.h"
#include "output/OutputFiles.h"

// The analysis sits below the console program and keeps its own names for
// the statuses it returns; they must be norrithctl's.
constexpr bool SameStatus(FindStatus find, CtlExit ctl) { return static_cast<int>(find) == static_cast<int>(ctl); }
static_assert(SameStatus(FIND_OK, CTL_EXIT_SUCCESS) && SameStatus(FIND_WRONG_USAGE, CTL_EXIT_USAGE) &&
                  SameStatus(FIND_REFUSED_INPUT, CTL_EXIT_REFUSED_INPUT) &&
                  SameStatus(FIND_OUTPUT_FAILED, CTL_EXIT_OUTPUT_FAILED),
              "find's exit statuses are norrithctl's");

namespace {

// Runs the finder with the progress the streams call for.
int RunFindShowingProgress(const FindRequest& request, bool progressInLog, CtlStreams& io, DefectTable& found,
                           std::string& implausible) {
  if (io.errIsConsole) {
    // The table and the messages are held until the progress line is cleared,
    // so that none of their lines starts within it.
    ProgressLine progress(io.err, ProgressForm::InPlace);
    std::ostringstream out, err;
    const int status = RunFind(request, &OpenFrameFile, out, err, &found, &progress, &implausible);
    progress.End();
    io.err << err.str() << std::flush;
    std::string error;
    if (!out.str().empty() && !WriteStandardOutput(io.out, out.str(), error)) {
      TellMessage(io.err, error);
      return CTL_EXIT_OUTPUT_FAILED;
    }
    return status;
  }
  if (progressInLog) {
    ProgressLine progress(io.err, ProgressForm::PerPhase);
    return RunFind(request, &OpenFrameFile, io.out, io.err, &found, &progress, &implausible);
  }
  return RunFind(request, &OpenFrameFile, io.out, io.err, &found, nullptr, &implausible);
}

}  // namespace

int RunFindCommand(const ParsedArguments& parsed, CtlStreams& io, CameraLibrarySession& session) {
  FindOptions options;
  if (const int status = SetUpFindRequest(parsed, "find", io, options)) return status;
  FindRequest& request = options.request;
  if (options.keepPath) {
    request.keepText.emplace();
    if (!ReadInputText(*options.keepPath, io.in, io.err, *request.keepText)) return CTL_EXIT_REFUSED_INPUT;
    request.keepName = InputName(*options.keepPath);
  }

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  DefectTable current;
  if (options.cameraId) {
    if (const int status = StartAndChooseCamera(session, options.cameraId, io.err, library, camera)) return status;
    if (const int status = ReadTableOrTell(*library, camera, io.err, current)) return status;
    request.limits = camera.limits;
    KeepCameraTable(request, camera.cameraId, current);
  }

  DefectTable found;
  std::string implausible;
  if (const int status = RunFindShowingProgress(request, options.progress, io, found, implausible)) return status;
  if (!options.write) return CTL_EXIT_SUCCESS;
  // The camera would mask good pixels on the strength of it.
  if (!implausible.empty() && !options.force) {
    TellMessage(io.err, "The table found is not written to camera " + std::to_string(camera.cameraId) + ": " +
                            implausible + ". Give --force to write it all the same.");
    return CTL_EXIT_REFUSED_INPUT;
  }
  // The table read for keeping is the one the backup saves.
  bool unchanged = false;
  if (const int status = BackUpBeforeChange(camera, current, found, options.backup, io.err, unchanged)) return status;
  if (unchanged) return CTL_EXIT_SUCCESS;
  return WriteTableVerified(*library, camera, found, true, io.err);
}
