// Pieces every row-by-row frame reader shares.
#pragma once

#include <cstdint>
#include <string>

// Samples of 1 byte, or 2 bytes least significant first, into a row.
inline void DecodeLittleEndianRow(const unsigned char* bytes, std::uint32_t width, std::uint32_t bytesPerSample,
                                  std::uint16_t* row) {
  for (std::uint32_t x = 0; x < width; ++x) {
    row[x] = bytesPerSample == 1 ? bytes[x] : static_cast<std::uint16_t>(bytes[2 * x] | bytes[2 * x + 1] << 8);
  }
}

// The fault of asking for a row after the last one.
inline std::string NoRowsLeft(std::uint32_t height) { return "no rows left: the frame has " + std::to_string(height); }
