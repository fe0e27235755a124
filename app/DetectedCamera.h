// The camera library's session and the camera its last detection found
// usable, with that camera's limits. The main dialog runs the detection and
// the commands on it; the find dialog reads it. Neither dialog asks the
// other for the camera.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/FindWorker.h"
#include "camera/CameraAbi.h"
#include "camera/CameraLibraryDll.h"
#include "camera/CameraLibrarySession.h"
#include "defects/DefectListParser.h"
#include "defects/DefectTable.h"
#include "finder/request/FindRequest.h"

// The usable camera, as far as finding needs it.
struct FindCamera {
  std::uint32_t cameraId = 0;
  std::string label;
  DefectLimits limits;
};

// Whether two descriptions are of the same camera, with the same limits.
bool SameCamera(const FindCamera& a, const FindCamera& b);

class DetectedCamera {
 public:
  DetectedCamera() = default;
  DetectedCamera(const DetectedCamera&) = delete;
  DetectedCamera& operator=(const DetectedCamera&) = delete;

  // Loads and starts the library once: the started library, or null with
  // `why` the sentence to show (and then nothing is ever detected).
  const CameraLibrary* StartLibrary(std::string& why);
  // Shuts the library down; nothing is usable after.
  void StopLibrary();
  // The started library, or null.
  const CameraLibrary* Library() const { return m_session ? &m_session->Library() : nullptr; }

  // Detects from scratch: true when one camera is connected and usable.
  // `status` is the line to show; empty when the library is not started.
  bool Redetect(std::string& status);
  // The usable camera; its id is 0 when there is none.
  const CameraInfoRecord& Camera() const { return m_camera; }
  const DefectLimits& Limits() const { return m_limits; }
  std::optional<FindCamera> UsableCamera() const;
  // Without a usable camera: which camera is there and why it cannot be used, as a sentence.
  const std::string& UnusableWhy() const { return m_unusableWhy; }
  // What reads `camera`'s current table, on any thread while the library
  // runs; it raises no box: its caller tells what went wrong.
  FindWorker::TableRead CameraTableReader(const FindCamera& camera) const;

 private:
  // Declared before the session, which shuts the library down before the
  // DLL is unloaded.
  std::optional<CameraLibraryDll> m_dll;
  // Held only while the library is started.
  std::optional<CameraLibrarySession> m_session;
  // Zero until a detection fills them: a command forced through while the
  // buttons are off must not read indeterminate values.
  CameraInfoRecord m_camera{};
  DefectLimits m_limits{0, 0, 0};
  std::string m_unusableWhy = "No usable camera is connected now.";
};
