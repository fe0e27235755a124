// Raw dumps: samples row by row with no header. The layout comes from the
// user as "WIDTHxHEIGHTxBITS" (1 byte a sample for 8 bits, else 2 bytes
// least significant first) or "WIDTHxHEIGHT:FORMAT" with a camera's pixel
// format name (see PixelFormatNames.h).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "finder/frames/FrameReader.h"

// "2048x1536x16" or "2048x1536:Mono12p": width and height 1 to 65535, bits 8
// or 16, or a known format name. False, with error saying what is wrong,
// otherwise; layout is then untouched.
bool ParseRawFrameLayout(const std::string& text, RawFrameLayout& layout, std::string& error);

// The exact size in bytes of a dump of the layout.
std::uint64_t RawFrameBytes(const RawFrameLayout& layout);

// A reader of a dump of byteCount bytes, which must be exactly the layout's
// size. Null, with error, when it is not or the layout is invalid.
std::unique_ptr<FrameReader> OpenRawStream(std::unique_ptr<std::istream> in, std::uint64_t byteCount,
                                           const RawFrameLayout& layout, std::string& error);
