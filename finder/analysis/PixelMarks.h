// One byte per pixel of flags shared by the stages of the analysis.
#pragma once

#include <cstdint>
#include <vector>

using PixelMarks = std::vector<std::uint8_t>;

namespace mark {
constexpr std::uint8_t DEFECT = 1;         // part of some detection
constexpr std::uint8_t LINE = 2;           // part of a line detection
constexpr std::uint8_t MASKED = 4;         // left out of local backgrounds
constexpr std::uint8_t DARK_CONSTANT = 8;  // the same value in every dark frame
constexpr std::uint8_t FLAT_EQUAL = 16;    // every flat frame had the dark frames' value
constexpr std::uint8_t ROUGH_MASKED = 32;  // MASKED's first guess, while it is refined
constexpr std::uint8_t FLAT_FULL = 64;     // the flats' mean at full scale: no response to be read
}  // namespace mark
