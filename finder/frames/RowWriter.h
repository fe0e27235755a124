// What the frame writers share: the file, written row by row, and a close
// that holds every row to have been written.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "finder/frames/FrameReader.h"

class RowWriter {
 public:
  // True when every row was written and the file closed without a fault.
  bool Close(std::string& error);

 protected:
  // Creates (or replaces) the file and writes `head`; rows of rowBytes follow.
  bool Start(const std::string& path, const FrameFormat& format, std::size_t rowBytes, const std::string& head,
             std::string& error);
  // Whether a row is left to write and its samples are within full scale,
  // which messages call `scaleName`.
  bool RowFits(const std::uint16_t* row, const char* scaleName, std::string& error) const;
  // bytes_ as the next row.
  bool PutRow(std::string& error);

  FrameFormat format_;
  std::vector<unsigned char> bytes_;

 private:
  std::ofstream out_;
  std::uint32_t rowsWritten_ = 0;
};
