// Raw little-endian dumps: samples row by row with no header, 1 byte each
// (8 bits) or 2 bytes least significant first (16 bits). The layout comes
// from the user as "WIDTHxHEIGHTxBITS".
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "finder/io/FrameReader.h"

// "2048x1536x16": width and height 1 to 65535, bits 8 or 16. False, with
// error saying what is wrong, otherwise; layout is then untouched.
bool ParseRawFrameLayout(const std::string& text, RawFrameLayout& layout, std::string& error);

// A reader of a dump of byteCount bytes, which must be exactly the layout's
// size. Null, with error, when it is not or the layout is invalid.
std::unique_ptr<FrameReader> OpenRawStream(std::unique_ptr<std::istream> in, std::uint64_t byteCount,
                                           const RawFrameLayout& layout, std::string& error);
