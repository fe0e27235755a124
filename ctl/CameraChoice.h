// Choosing the one camera a command works on, as detection accepts it: the
// camera named by --camera, or the only one listed; free, reachable and able
// to mask defects. Its limits are read as detection reads them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraLibrary.h"
#include "ctl/CtlCommand.h"
#include "defects/DefectListParser.h"

struct ChosenCamera {
  std::uint32_t cameraId = 0;
  std::string label;
  DefectLimits limits{0, 0, 0};
};

// Lists the cameras once. CTL_EXIT_SUCCESS with `chosen` filled; otherwise the
// refusal has been told on `err` in the dialog's words and the status is
// CTL_EXIT_NO_CAMERA (none, several without an id, not listed, locked, no
// defect correction) or CTL_EXIT_UNREACHABLE (the camera could not be opened).
int ChooseCamera(const CameraLibrary& library, const std::optional<std::uint32_t>& cameraId, std::ostream& err,
                 ChosenCamera& chosen);

// Starts the session's library and chooses the camera: what every command on
// one camera does first. CTL_EXIT_SUCCESS with `library` and `chosen` set, or the exit
// status after the refusal was told.
int StartAndChooseCamera(CameraLibrarySession& session, const std::optional<std::uint32_t>& cameraId, std::ostream& err,
                         const CameraLibrary*& library, ChosenCamera& chosen);

// The session's started library, or null after telling why on `err`.
const CameraLibrary* StartOrTell(CameraLibrarySession& session, std::ostream& err);

// ListAllCameras, telling a failure on `err`.
bool ListCamerasOrTell(const CameraLibrary& library, std::ostream& err, std::vector<CameraInfoRecord>& records);

// "Camera <id>: ": how messages about a chosen camera begin.
std::string CameraPrefix(std::uint32_t cameraId);
