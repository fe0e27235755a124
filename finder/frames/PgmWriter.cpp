/*
 * Writes P5 frames through the row writer it derives from: Open builds the header and passes it to
 * Start, then each WriteRow turns one row into bytes_ and hands it to PutRow. WriteRow relies on
 * format_ and bytes_, so Open must have succeeded first.
 */
#include "finder/frames/PgmWriter.h"

#include "finder/frames/FrameSize.h"

bool PgmWriter::Open(const std::string& path, const FrameFormat& format, std::string& error) {
  // Refused before Start, so a bad format does not touch the file.
  if (format.width == 0 || format.height == 0 || format.width > MAX_FRAME_SIDE || format.height > MAX_FRAME_SIDE ||
      format.maxValue == 0 || format.maxValue > 65535) {
    error = "cannot write a PGM frame of " + std::to_string(format.width) + " x " + std::to_string(format.height) +
            " with maxval " + std::to_string(format.maxValue);
    return false;
  }
  const std::string head = "P5\n" + std::to_string(format.width) + ' ' + std::to_string(format.height) + '\n' +
                           std::to_string(format.maxValue) + '\n';
  // The bytes of one row: 2048 samples with maxval 4095 take 4096. WriteRow must use the same
  // limit of 255.
  return Start(path, format, std::size_t{format.width} * (format.maxValue > 255 ? 2 : 1), head, error);
}

bool PgmWriter::WriteRow(const std::uint16_t* row, std::string& error) {
  if (!RowFits(row, "maxval", error)) return false;
  const bool wide = format_.maxValue > 255;
  for (std::uint32_t x = 0; x < format_.width; ++x) {
    if (wide) {
      bytes_[2 * x] = static_cast<unsigned char>(row[x] >> 8);
      bytes_[2 * x + 1] = static_cast<unsigned char>(row[x] & 0xFF);
    } else {
      bytes_[x] = static_cast<unsigned char>(row[x]);
    }
  }
  return PutRow(error);
}
