// The message that tells the main dialog to detect the camera anew after a
// link event; it carries nothing. Registered, so that it is unique.
#pragma once

#include <windows.h>

extern const UINT WM_DETECT_CAMERA;
