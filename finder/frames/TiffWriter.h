// Writes a 16-bit grey TIFF frame row by row: little-endian, one
// uncompressed strip, and when given the exposure time in the page's EXIF
// directory, as a camera saves it with its frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "finder/frames/RowWriter.h"

class TiffWriter : public RowWriter {
 public:
  // Creates (or replaces) the file and writes everything before the
  // samples. The format's maxValue is at most 65535; samples take 16 bits.
  bool Open(const std::string& path, const FrameFormat& format, std::optional<double> exposureSeconds,
            std::string& error);

  bool WriteRow(const std::uint16_t* row, std::string& error);
};

// The exposure as a TIFF rational: microseconds over a million, reduced,
// or whole seconds where microseconds would not fit.
void ExposureRational(double seconds, std::uint32_t& numerator, std::uint32_t& denominator);
