// Frame files decoded by the system's imaging component (WIC): TIFF, PNG,
// BMP. 16-bit and 8-bit grey frames are read as they are; formats of more
// than 8 bits a channel are read at 16 bits a sample (full scale 65535) and
// others at 8 bits, colour made grey. The pages of a TIFF are a stack of
// frames. A reader must be used on the thread that opened it.
#pragma once

#include <memory>
#include <string>

#include "finder/frames/FrameReader.h"

// Null, with error naming the fault, when the file's first page cannot be
// decoded as a grey frame.
std::unique_ptr<FrameReader> OpenWicFrameFile(const std::string& path, std::string& error);
