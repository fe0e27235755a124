/*
 * Turns a listing record into a verdict: the record tells whether the camera is held, an observing
 * open whether it can be reached, and a register bit whether it masks defects.
 */
#include "camera/CameraCheck.h"

#include "camera/CameraListing.h"

bool HasDefectCorrection(const CameraLibrary& library, CameraHandle camera) {
  std::uint32_t support = 0;
  // Other bits are ignored: a support value of 6 passes, 3 does not.
  return library.ReadRegister(camera, REG_DEFECT_SUPPORT, support) == STATUS_OK &&
         (support & DEFECT_SUPPORT_MASKING) != 0;
}

DefectLimits ReadDefectLimits(const CameraLibrary& library, CameraHandle camera) {
  // Starting from zeros lets each read fail on its own without disturbing the other limits.
  DefectLimits limits{0, 0, 0};
  std::uint32_t capacity = 0;
  // A capacity beyond MAX_CAPACITY_ENTRIES is no camera's: taken as a failed read.
  if (library.ReadRegister(camera, REG_DEFECT_CAPACITY, capacity) == STATUS_OK && capacity <= MAX_CAPACITY_ENTRIES) {
    limits.capacityUnits = static_cast<std::uint32_t>(CapacityUnits(capacity));
  }
  std::uint32_t width = 0;
  if (library.ReadRegister(camera, REG_SENSOR_WIDTH, width) == STATUS_OK) {
    limits.sensorWidth = static_cast<std::int32_t>(width);
  }
  std::uint32_t height = 0;
  if (library.ReadRegister(camera, REG_SENSOR_HEIGHT, height) == STATUS_OK) {
    limits.sensorHeight = static_cast<std::int32_t>(height);
  }
  return limits;
}

CameraCheck LookAtCamera(const CameraLibrary& library, const CameraInfoRecord& record, bool openLocked,
                         UniqueCameraHandle& camera) {
  const bool locked = HeldByAnotherProgram(record);
  if (locked && !openLocked) return CameraCheck::Locked;
  if (library.OpenCamera(record.cameraId, AccessObserve, camera) != STATUS_OK) {
    // A held camera gets this far only with `openLocked`, and a failed open does not change its
    // verdict.
    return locked ? CameraCheck::Locked : CameraCheck::Unreachable;
  }
  const bool masks = HasDefectCorrection(library, camera.Get());
  // Being held outranks the support result, so `masks` counts only for a free camera.
  if (locked) return CameraCheck::Locked;
  return masks ? CameraCheck::Ready : CameraCheck::NoDefectCorrection;
}

CameraCheck CheckCamera(const CameraLibrary& library, const CameraInfoRecord& record, DefectLimits& limits) {
  UniqueCameraHandle camera;
  const CameraCheck check = LookAtCamera(library, record, false, camera);
  // Reuses the handle LookAtCamera left open, so one open serves both the support test and the
  // limits.
  if (check == CameraCheck::Ready) limits = ReadDefectLimits(library, camera.Get());
  return check;
}
