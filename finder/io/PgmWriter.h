// Writes a binary PGM (P5) frame row by row.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "finder/io/FrameReader.h"

class PgmWriter {
 public:
  // Creates (or replaces) the file and writes the header. The format's
  // maxValue (1 to 65535) sets one or two bytes per sample.
  bool Open(const std::string& path, const FrameFormat& format, std::string& error);

  // Writes the next row of format.width samples, each at most maxValue.
  bool WriteRow(const std::uint16_t* row, std::string& error);

  // True when every row was written and the file closed without a fault.
  bool Close(std::string& error);

 private:
  std::ofstream out_;
  FrameFormat format_;
  std::vector<unsigned char> bytes_;
  std::uint32_t rowsWritten_ = 0;
};
