#include "camera/CameraCheck.h"

#include "camera/CameraListing.h"

bool HasDefectCorrection(const CameraLibrary& library, CameraHandle camera) {
  std::uint32_t support = 0;
  return library.ReadRegister(camera, REG_DEFECT_SUPPORT, support) == STATUS_OK &&
         (support & DEFECT_SUPPORT_MASKING) != 0;
}

DefectLimits ReadDefectLimits(const CameraLibrary& library, CameraHandle camera) {
  DefectLimits limits{0, 0, 0};
  std::uint32_t capacity = 0;
  if (library.ReadRegister(camera, REG_DEFECT_CAPACITY, capacity) == STATUS_OK) limits.capacityUnits = capacity * 4u;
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

CameraCheck CheckCamera(const CameraLibrary& library, const CameraInfoRecord& record, DefectLimits& limits) {
  if (HeldByAnotherProgram(record)) return CameraCheck::Locked;
  UniqueCameraHandle camera;
  if (library.OpenCamera(record.cameraId, AccessObserve, camera) != STATUS_OK) return CameraCheck::Unreachable;
  if (!HasDefectCorrection(library, camera.Get())) return CameraCheck::NoDefectCorrection;
  limits = ReadDefectLimits(library, camera.Get());
  return CameraCheck::Ready;
}
