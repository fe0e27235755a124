// The camera world's pixel format names for raw dumps: Mono8 to Mono16
// (16-bit little-endian words above 8 bits), Mono10p and Mono12p (one bit
// stream, least significant bit first), Mono10Packed and Mono12Packed (two
// pixels in three bytes), and the same for the Bayer patterns (BayerRG12,
// BayerGR12p, BayerBG10Packed, ...), which also state the colour filter.
#pragma once

#include <string>

#include "finder/frames/FrameReader.h"

// Sets the layout's bits, packing, filter and name from a format name (any
// case). False, leaving the layout alone, for a name not known.
bool LookUpPixelFormat(const std::string& name, RawFrameLayout& layout);

// The names known, for messages: "Mono8, Mono10, ..., BayerRG8, ...".
std::string KnownPixelFormats();
