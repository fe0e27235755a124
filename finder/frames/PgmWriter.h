// Writes a binary PGM (P5) frame row by row.
#pragma once

#include <cstdint>
#include <string>

#include "finder/frames/RowWriter.h"

class PgmWriter : public RowWriter {
 public:
  // Creates (or replaces) the file and writes the header. The format's
  // maxValue (1 to 65535) sets one or two bytes per sample.
  bool Open(const std::string& path, const FrameFormat& format, std::string& error);

  // Writes the next row of format.width samples, each at most maxValue.
  bool WriteRow(const std::uint16_t* row, std::string& error);
};
