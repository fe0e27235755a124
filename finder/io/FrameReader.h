// A frame file read one row at a time, so that a stack of frames is never
// held whole in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct FrameFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxValue = 0;  // full scale: PGM's maxval, else 255 or 65535
};

// A raw little-endian dump has no header: its layout comes from the user.
struct RawFrameLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;  // 8 or 16
};

class FrameReader {
 public:
  virtual ~FrameReader() = default;

  const FrameFormat& Format() const { return format_; }

  // Reads the next row (Format().width samples). False at a fault, with
  // Error() saying what (without the file's name).
  virtual bool ReadRow(std::uint16_t* row) = 0;

  const std::string& Error() const { return error_; }

 protected:
  FrameFormat format_;
  std::string error_;
};

// Opens a frame file: as a raw dump when raw is given, else by its content.
// Null, with error set (without the file's name), when it cannot.
using FrameOpener =
    std::function<std::unique_ptr<FrameReader>(const std::string& path, const RawFrameLayout* raw, std::string& error)>;
