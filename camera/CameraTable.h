// A camera's whole table as Read gets it, for the dialog and norrithctl alike.
#pragma once

#include <cstdint>

#include "camera/CameraLibrary.h"
#include "defects/DefectTable.h"

// Opens the camera into `camera` with AccessObserve and reads its whole
// table. False, with the table empty, when it could not be opened or read:
// the camera could not be reached. The caller closes `camera`, after telling
// a failed read, so the failure is shown while the camera is still open.
bool ReadCameraTable(const CameraLibrary& library, std::uint32_t cameraId, UniqueCameraHandle& camera,
                     DefectTable& table);
