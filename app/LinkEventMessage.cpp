/*
 * Gets the message number at run time, during static initialization.
 */
#include "app/LinkEventMessage.h"

const UINT WM_DETECT_CAMERA = ::RegisterWindowMessageA("Kelvane/Brimlet/DetectCamera");
