// The cameras the library lists, and what their records say by themselves.
#pragma once

#include <string>
#include <vector>

#include "camera/CameraLibrary.h"

// The label as the camera gives it: at most its 64 bytes, NUL or not.
std::string CameraLabel(const CameraInfoRecord& record);

// The record lacks the AccessControl bit: another program holds the camera.
bool HeldByAnotherProgram(const CameraInfoRecord& record);

// Every listed camera, in the library's order, asking again with room for
// all when more arrived than the first call had room for. The status of the
// last ListCameras; on a failure `records` is empty.
std::uint32_t ListAllCameras(const CameraLibrary& library, std::vector<CameraInfoRecord>& records);
