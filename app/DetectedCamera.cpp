/*
 * Keeps at most one camera library session, together with the camera the last detection accepted.
 * StartLibrary has to succeed before Redetect can find anything, since detection gets the library
 * from Library(), which is null without a session. Redetect sets m_camera and m_limits together,
 * once CheckCamera has answered Ready, and UsableCamera hands out copies of both. A cameraId of 0
 * stands for no usable camera.
 */
#include "app/DetectedCamera.h"

#include "camera/CameraCheck.h"
#include "camera/CameraListing.h"
#include "camera/CameraMessages.h"
#include "camera/CameraTable.h"

bool SameCamera(const FindCamera& a, const FindCamera& b) {
  // One differing field is enough: the same id with other capacity units is not the same camera.
  return a.cameraId == b.cameraId && a.label == b.label && a.limits.sensorWidth == b.limits.sensorWidth &&
         a.limits.sensorHeight == b.limits.sensorHeight && a.limits.capacityUnits == b.limits.capacityUnits;
}

const CameraLibrary* DetectedCamera::StartLibrary(std::string& why) {
  if (!m_session) m_session.emplace(CameraLibraryDll::OnFirstUse(m_dll));
  const CameraLibrary* library = m_session->Start(why);
  // Library() answers from m_session alone, so a session that failed to start must not stay: it
  // would pass for a started library.
  if (library == nullptr) m_session.reset();
  return library;
}

void DetectedCamera::StopLibrary() {
  m_camera = CameraInfoRecord{};
  m_session.reset();  // shuts the library down
}

bool DetectedCamera::Redetect(std::string& status) {
  // Cleared before any early return, so a failed detection cannot leave the previous camera
  // usable.
  m_camera = CameraInfoRecord{};
  m_unusableWhy = "No usable camera is connected now.";
  status.clear();
  const CameraLibrary* library = Library();
  if (library == nullptr) return false;

  CameraInfoRecord listed[1] = {};
  std::uint32_t count = 0;
  // There is room for one record, but count is read as the number connected: 2 is refused below
  // without the second record being needed.
  library->ListCameras(listed, 1, count);
  if (count != 1) {
    status = CameraCountText(count);
    m_unusableWhy = count == 0 ? "No camera is connected now."
                               : std::to_string(count) +
                                     " cameras are connected now: a table goes only to a camera connected alone.";
    return false;
  }

  status = CameraFoundText(CameraLabel(listed[0]));
  DefectLimits limits{0, 0, 0};
  const CameraCheck check = CheckCamera(*library, listed[0], limits);
  if (check != CameraCheck::Ready) {
    status += CameraCheckText(check);
    m_unusableWhy =
        "Camera " + CameraLabel(listed[0]) + " is connected now, but cannot be used: " + CameraCheckText(check);
    return false;
  }
  m_unusableWhy.clear();
  m_camera = listed[0];
  m_limits = limits;
  return true;
}

std::optional<FindCamera> DetectedCamera::UsableCamera() const {
  // Detection fills camera_ only for a camera the commands may use.
  if (Library() == nullptr || m_camera.cameraId == 0) return std::nullopt;
  FindCamera camera;
  camera.cameraId = m_camera.cameraId;
  camera.label = CameraLabel(m_camera);
  camera.limits = m_limits;
  return camera;
}

FindWorker::TableRead DetectedCamera::CameraTableReader(const FindCamera& camera) const {
  // The library outlives the find dialog, whose run is over before it closes;
  // the reader holds nothing of this object's, which detection changes.
  const CameraLibrary* library = m_camera.cameraId == camera.cameraId ? Library() : nullptr;
  // Copied, because the reader may run after the caller's camera is gone.
  const std::uint32_t cameraId = camera.cameraId;
  return [library, cameraId](DefectTable& table, std::string& error) {
    // Set first, so both failing returns carry the text; success clears it.
    error = COMMUNICATION_FAILURE_TEXT;
    if (library == nullptr) return false;
    UniqueCameraHandle handle;
    if (!ReadCameraTable(*library, cameraId, handle, table)) return false;
    error.clear();
    return true;
  };
}
