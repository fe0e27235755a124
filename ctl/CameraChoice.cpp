/*
 * Picks the camera that a command works on and turns each way this can fail into a message and an
 * exit code. StartAndChooseCamera starts the session's library, then ChooseCamera lists the
 * cameras, selects one by id or takes the only one, and checks it before handing it out. `chosen`
 * is assigned only on success, so callers must look at the exit code first.
 */
#include "ctl/CameraChoice.h"

#include <algorithm>

#include "camera/CameraCheck.h"
#include "camera/CameraListing.h"
#include "camera/CameraMessages.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"

std::string CameraPrefix(std::uint32_t cameraId) { return "Camera " + std::to_string(cameraId) + ": "; }

bool ListCamerasOrTell(const CameraLibrary& library, std::ostream& err, std::vector<CameraInfoRecord>& records) {
  if (ListAllCameras(library, records) == STATUS_OK) return true;
  TellMessage(err, "The cameras could not be listed.");
  return false;
}

const CameraLibrary* StartOrTell(CameraLibrarySession& session, std::ostream& err) {
  std::string why;
  const CameraLibrary* library = session.Start(why);
  if (library == nullptr) TellMessage(err, why);
  return library;
}

int StartAndChooseCamera(CameraLibrarySession& session, const std::optional<std::uint32_t>& cameraId, std::ostream& err,
                         const CameraLibrary*& library, ChosenCamera& chosen) {
  // `library` is set before a camera is chosen, so it can be non-null although the result is a
  // failure.
  library = StartOrTell(session, err);
  if (library == nullptr) return CTL_EXIT_NO_CAMERA;
  return ChooseCamera(*library, cameraId, err, chosen);
}

int ChooseCamera(const CameraLibrary& library, const std::optional<std::uint32_t>& cameraId, std::ostream& err,
                 ChosenCamera& chosen) {
  std::vector<CameraInfoRecord> records;
  if (!ListCamerasOrTell(library, err, records)) return CTL_EXIT_NO_CAMERA;

  // Points into `records`, so it is valid only while that list is alive and unchanged.
  const CameraInfoRecord* record = nullptr;
  if (cameraId) {
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const CameraInfoRecord& r) { return r.cameraId == *cameraId; });
    if (it == records.end()) {
      TellMessage(err, "Camera " + std::to_string(*cameraId) + " is not listed.");
      return CTL_EXIT_NO_CAMERA;
    }
    record = &*it;
  } else if (records.size() != 1) {
    // Without an id there must be exactly one camera. For none the message is just the count; for
    // several it also names the option to choose with.
    const auto count = static_cast<std::uint32_t>(records.size());
    const std::string choose = std::string(" Choose one with ") + CAMERA_OPTION.name + " " + CAMERA_OPTION.value + ".";
    TellMessage(err, CameraCountText(count) + (count > 1 ? choose : ""));
    return CTL_EXIT_NO_CAMERA;
  } else {
    record = &records.front();
  }

  const std::string label = CameraLabel(*record);
  DefectLimits limits{0, 0, 0};
  const CameraCheck check = CheckCamera(library, *record, limits);
  if (check != CameraCheck::Ready) {
    TellMessage(err, CameraPrefix(record->cameraId) + CameraFoundText(label) + CameraCheckText(check));
    // Only an unreachable camera has its own exit code; the other failed checks share the one for
    // no camera.
    return check == CameraCheck::Unreachable ? CTL_EXIT_UNREACHABLE : CTL_EXIT_NO_CAMERA;
  }
  chosen = ChosenCamera{record->cameraId, label, limits};
  return CTL_EXIT_SUCCESS;
}
