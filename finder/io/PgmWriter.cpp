/*
 * Writes one binary PGM frame row by row. Open comes first and writes the header, WriteRow follows
 * once for each row, and Close flushes the file and checks the row count. The frame is complete
 * only when Close returns true.
 */
#include "finder/io/PgmWriter.h"

#include <cerrno>
#include <cstring>

#include "finder/io/FrameSize.h"

namespace {

// Callers set errno to 0 beforehand, since a stream need not set it and an older failure would be
// named as the cause.
std::string Reason() { return errno ? std::string(" (") + std::strerror(errno) + ")" : std::string(); }

}  // namespace

bool PgmWriter::Open(const std::string& path, const FrameFormat& format, std::string& error) {
  if (format.width == 0 || format.height == 0 || format.width > kMaxFrameSide || format.height > kMaxFrameSide ||
      format.maxValue == 0 || format.maxValue > 65535) {
    error = "cannot write a PGM frame of " + std::to_string(format.width) + " x " + std::to_string(format.height) +
            " with maxval " + std::to_string(format.maxValue);
    return false;
  }
  errno = 0;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) {
    error = "cannot create it" + Reason();
    return false;
  }
  format_ = format;
  rowsWritten_ = 0;
  // PGM samples take two bytes once maxval passes 255: 37 pixels at 65535 make a row of 74 bytes.
  bytes_.assign(std::size_t{format.width} * (format.maxValue > 255 ? 2 : 1), 0);
  out_ << "P5\n" << format.width << ' ' << format.height << '\n' << format.maxValue << '\n';
  if (!out_) {
    error = "cannot write it" + Reason();
    return false;
  }
  return true;
}

bool PgmWriter::WriteRow(const std::uint16_t* row, std::string& error) {
  if (!out_.is_open() || rowsWritten_ == format_.height) {
    error = "no row is left to write";
    return false;
  }
  const bool wide = format_.maxValue > 255;
  for (std::uint32_t x = 0; x < format_.width; ++x) {
    // Nothing is written until the whole row has passed, so a refused row leaves no bytes in the
    // file.
    if (row[x] > format_.maxValue) {
      error = "sample " + std::to_string(row[x]) + " is above maxval " + std::to_string(format_.maxValue);
      return false;
    }
    // PGM stores the most significant byte first: 0x1234 goes out as 12 34.
    if (wide) {
      bytes_[2 * x] = static_cast<unsigned char>(row[x] >> 8);
      bytes_[2 * x + 1] = static_cast<unsigned char>(row[x] & 0xFF);
    } else {
      bytes_[x] = static_cast<unsigned char>(row[x]);
    }
  }
  errno = 0;
  out_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  if (!out_) {
    error = "cannot write it" + Reason();
    return false;
  }
  ++rowsWritten_;
  return true;
}

bool PgmWriter::Close(std::string& error) {
  if (!out_.is_open()) {
    error = "it was not opened";
    return false;
  }
  errno = 0;
  // Buffered bytes may reach the disk only now, so a full disk can first show here.
  out_.close();
  if (out_.fail()) {
    error = "cannot write it" + Reason();
    return false;
  }
  if (rowsWritten_ != format_.height) {
    error = "only " + std::to_string(rowsWritten_) + " of " + std::to_string(format_.height) + " rows were written";
    return false;
  }
  return true;
}
