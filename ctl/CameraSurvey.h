// What `cameras` tells of each listed camera, read with observe access, and
// its two forms: text lines and JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraCheck.h"
#include "camera/CameraLibrary.h"

struct CameraSurvey {
  std::uint32_t cameraId = 0;
  std::string label;
  // Register values; none when the camera could not be opened or the read failed.
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> capacity;  // REG_DEFECT_CAPACITY as the camera holds it
  std::optional<std::uint32_t> count;     // REG_DEFECT_COUNT
  CameraCheck state = CameraCheck::Ready;
};

// LookAtCamera, a locked camera opened too; then the registers, and the
// camera closed again.
CameraSurvey SurveyCamera(const CameraLibrary& library, const CameraInfoRecord& record);

// "ready", "locked by another program", "no defect correction", "cannot be opened".
const char* CameraStateWord(CameraCheck state);

// One line per camera: id, label, width, height, capacity, count, state,
// separated by tabs; "-" for a value not read.
std::string FormatSurveyText(const std::vector<CameraSurvey>& cameras);

// An array of objects with the keys id, label, width, height, capacity,
// count and state; null for a value not read.
std::string FormatSurveyJson(const std::vector<CameraSurvey>& cameras);
