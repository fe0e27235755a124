// Detection of one listed camera: is it free, can it be opened, can it mask
// defects, and what are its limits. The dialog and the console tool use it alike.
#pragma once

#include "camera/CameraLibrary.h"
#include "defects/DefectListParser.h"

enum class CameraCheck {
  Ready,               // free, opened, masks defects; limits read
  Locked,              // another program holds it; not opened
  Unreachable,         // the observe open failed
  NoDefectCorrection,  // opened, but the support test says no
};

// The support test on an open camera. A camera that cannot say that it masks
// defects (a failed read) is taken as one that does not.
bool HasDefectCorrection(const CameraLibrary& library, CameraHandle camera);

// REG_DEFECT_CAPACITY (in capacity units), REG_SENSOR_WIDTH and
// REG_SENSOR_HEIGHT, read in that order; each failed read gives 0, and so
// does a capacity above MAX_CAPACITY_ENTRIES.
DefectLimits ReadDefectLimits(const CameraLibrary& library, CameraHandle camera);

// Detection's look at a listed camera, in its order: Locked when another
// program holds it, Unreachable when the AccessObserve open fails, else the
// support test decides. A locked camera is opened only with `openLocked`
// (observing takes nothing from its holder). `camera` holds it open whenever
// the open succeeded.
CameraCheck LookAtCamera(const CameraLibrary& library, const CameraInfoRecord& record, bool openLocked,
                         UniqueCameraHandle& camera);

// LookAtCamera without opening a locked camera, then the limits when it is
// ready; closed again. `limits` is written only for Ready.
CameraCheck CheckCamera(const CameraLibrary& library, const CameraInfoRecord& record, DefectLimits& limits);
