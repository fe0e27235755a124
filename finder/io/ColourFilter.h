// The colour filter over a sensor's pixels: none, or one of the four Bayer
// patterns, named by the colours of the top-left 2 x 2 pixels row by row.
#pragma once

#include <string>

enum class ColourFilter { None, RGGB, GRBG, GBRG, BGGR };

// "none", "RGGB", ...
const char* ColourFilterName(ColourFilter filter);
// A Bayer pattern's four letters (any case), or "none". False otherwise.
bool ParseColourFilter(const std::string& text, ColourFilter& filter);
