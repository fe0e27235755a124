// 16-bit grey PNG and TIFF files written by hand, byte by byte, so that the
// frames a test reads through the system's imaging component come from an
// encoder of their own rather than from the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `samples` row by row. PNG: one stored (uncompressed) zlib stream, filter 0
// on each row. TIFF: little-endian, one uncompressed strip.
bool WriteGrey16Png(const std::string& path, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint16_t>& samples);
bool WriteGrey16Tiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint16_t>& samples);
// A stack: one page after another, each with its own directory and strip.
bool WriteGrey16TiffStack(const std::string& path, std::uint32_t width, std::uint32_t height,
                          const std::vector<std::vector<std::uint16_t>>& pages);
