/*
 * Puts a frame on disk as a head followed by rows of one fixed size. Start opens the file and
 * sizes bytes_; for a row, the derived writer calls RowFits, fills bytes_ and calls PutRow, which
 * counts it. Close holds that count against the format's height, so a frame cut short is reported.
 */
#include "finder/frames/RowWriter.h"

#include <cerrno>
#include <cstring>

namespace {

std::string Reason() { return errno ? std::string(" (") + std::strerror(errno) + ")" : std::string(); }

}  // namespace

bool RowWriter::Start(const std::string& path, const FrameFormat& format, std::size_t rowBytes, const std::string& head,
                      std::string& error) {
  // Cleared first because a stream can fail without setting errno, and Reason would then report a
  // stale, unrelated cause.
  errno = 0;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_.is_open()) {
    error = "cannot create it" + Reason();
    return false;
  }
  format_ = format;
  rowsWritten_ = 0;
  bytes_.assign(rowBytes, 0);
  out_.write(head.data(), static_cast<std::streamsize>(head.size()));
  if (!out_) {
    error = "cannot write it" + Reason();
    return false;
  }
  return true;
}

bool RowWriter::RowFits(const std::uint16_t* row, const char* scaleName, std::string& error) const {
  if (!out_.is_open() || rowsWritten_ == format_.height) {
    error = "no row is left to write";
    return false;
  }
  for (std::uint32_t x = 0; x < format_.width; ++x) {
    if (row[x] > format_.maxValue) {
      error = "sample " + std::to_string(row[x]) + " is above " + scaleName + " " + std::to_string(format_.maxValue);
      return false;
    }
  }
  return true;
}

bool RowWriter::PutRow(std::string& error) {
  errno = 0;
  out_.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  if (!out_) {
    error = "cannot write it" + Reason();
    return false;
  }
  ++rowsWritten_;
  return true;
}

bool RowWriter::Close(std::string& error) {
  if (!out_.is_open()) {
    error = "it was not opened";
    return false;
  }
  errno = 0;
  // Closing flushes what the stream still buffers, so a full disk may first show here; that fault
  // is reported ahead of missing rows.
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
