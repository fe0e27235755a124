// Opening a frame file by its content: binary PGM everywhere; on Windows
// also TIFF, PNG and BMP through the system's imaging component.
#pragma once

#include <memory>
#include <string>

#include "finder/frames/FrameReader.h"

// What the refusal of a file of no known format adds for the console, where
// --raw can read it; a caller without that option says its own.
constexpr char RAW_DUMP_HINT[] = " (raw dumps need --raw WIDTHxHEIGHTxBITS)";

// A FrameOpener: as a raw dump when raw is given, else by the file's first
// bytes. Null, with error naming the fault (not the file), when it cannot.
std::unique_ptr<FrameReader> OpenFrameFile(const std::string& path, const RawFrameLayout* raw, std::string& error);
