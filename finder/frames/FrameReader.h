// A frame file read one row at a time, so that a stack of frames is never
// held whole in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "finder/frames/ColourFilter.h"

struct FrameFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxValue = 0;  // full scale: PGM's maxval, else 255 or 65535
};

// How a raw dump's samples are laid: one byte each (8 bits) or a 16-bit
// little-endian word each (value in the low bits); or the whole image as one
// stream of bits, least significant first; or two pixels in three bytes, the
// high bits of each in a byte of its own and the low bits shared.
enum class RawPacking { Plain, BitStream, ThreeForTwo };

// A raw dump has no header: its layout comes from the user.
struct RawFrameLayout {
  RawFrameLayout() = default;
  RawFrameLayout(std::uint32_t w, std::uint32_t h, std::uint32_t b) : width(w), height(h), bits(b) {}

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;  // of a sample: 8 or 16, or 8 to 16 for a named format
  RawPacking packing = RawPacking::Plain;
  std::string name;                    // the camera's pixel format name, if one was given
  std::optional<ColourFilter> filter;  // stated by a Bayer format name
};

class FrameReader {
 public:
  virtual ~FrameReader() = default;

  const FrameFormat& Format() const { return format_; }

  // Reads the next row (Format().width samples). False at a fault, with
  // Error() saying what (without the file's name).
  virtual bool ReadRow(std::uint16_t* row) = 0;

  // A file may hold a stack of frames (the pages of a TIFF). After the last
  // row of one, moves to the next: false when there is none (Error() empty)
  // or when it cannot be read or differs from the first in size or format
  // (Error() naming the page).
  virtual bool NextFrame() { return false; }

  // The frames the file holds: more than one for a stack.
  virtual std::uint32_t FrameCount() const { return 1; }

  const std::string& Error() const { return error_; }

 protected:
  FrameFormat format_;
  std::string error_;
};

// Opens a frame file: as a raw dump when raw is given, else by its content.
// Null, with error set (without the file's name), when it cannot.
using FrameOpener =
    std::function<std::unique_ptr<FrameReader>(const std::string& path, const RawFrameLayout* raw, std::string& error)>;
