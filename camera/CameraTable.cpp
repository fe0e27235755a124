/*
 * Joins open and read; clearing the table first means a failed open leaves no old entries in it.
 */
#include "camera/CameraTable.h"

#include "camera/DefectTableImage.h"

bool ReadCameraTable(const CameraLibrary& library, std::uint32_t cameraId, UniqueCameraHandle& camera,
                     DefectTable& table) {
  table.Clear();
  if (library.OpenCamera(cameraId, AccessObserve, camera) != STATUS_OK) return false;
  return ReadDefectTable(library, camera.Get(), table);
}
