// Frame files decoded by the system's imaging component (WIC): TIFF, PNG,
// BMP. 16-bit and 8-bit grey frames are read as they are; any other pixel
// format is converted to 8 bits per channel and read as grey (full scale 255).
// A reader must be used on the thread that opened it.
#pragma once

#include <memory>
#include <string>

#include "finder/io/FrameReader.h"

// Null, with error naming the fault, when the file cannot be decoded as one
// grey frame.
std::unique_ptr<FrameReader> OpenWicFrameFile(const std::string& path, std::string& error);
