/*
 * Turns sample data without a header into rows, following a layout stated by the user.
 * ParseRawFrameLayout builds the layout from text; OpenRawStream validates it and demands the
 * exact byte count from RawFrameBytes before it makes a RawReader. ReadRow then goes one of two
 * ways: plain samples come a whole row at a time straight from the stream, packed ones singly
 * through ByteSource. ByteSource reads ahead, so the two must not be mixed on one stream; a reader
 * has a single packing and keeps to one of them.
 */
#include "finder/frames/RawReader.h"

#include <vector>

#include "finder/frames/FrameSize.h"
#include "finder/frames/PixelFormatNames.h"
#include "finder/frames/RowSamples.h"

namespace {

// A decimal field of the layout text from at; advances at past it.
bool Field(const std::string& text, std::size_t& at, std::uint32_t max, std::uint32_t& value) {
  const std::size_t start = at;
  std::uint64_t result = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    result = result * 10 + static_cast<std::uint64_t>(text[at] - '0');
    // Checked at each digit, so the 64-bit result cannot overflow even with the largest 32-bit
    // max.
    if (result > max) return false;
  }
  // No digit at all is a fault, not a 0.
  if (at == start) return false;
  value = static_cast<std::uint32_t>(result);
  return true;
}

// Plain depths between 8 and 16 need a format name; a layout given by numbers alone may only have
// 8 or 16 bits.
bool ValidBits(const RawFrameLayout& layout) {
  switch (layout.packing) {
    case RawPacking::Plain:
      return layout.bits >= 8 && layout.bits <= 16 && (layout.bits == 8 || layout.bits == 16 || !layout.name.empty());
    case RawPacking::BitStream:
    case RawPacking::ThreeForTwo:
      return layout.bits == 10 || layout.bits == 12;
  }
  return false;
}

bool ValidLayout(const RawFrameLayout& layout) {
  return layout.width >= 1 && layout.width <= MAX_FRAME_SIDE && layout.height >= 1 && layout.height <= MAX_FRAME_SIDE &&
         ValidBits(layout);
}

// Gives the layout back in the form the user types, such as 2048x1536x16 or 2048x1536:Mono12p.
std::string LayoutName(const RawFrameLayout& layout) {
  const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height);
  return layout.name.empty() ? size + "x" + std::to_string(layout.bits) : size + ":" + layout.name;
}

// Bytes in order from the stream, read in blocks.
class ByteSource {
 public:
  explicit ByteSource(std::istream& in) : in_(in), block_(1u << 16) {}

  bool Next(unsigned char& byte) {
    // Both counters start at 0, so the first call fills the block. A block may come back shorter
    // than asked; only an empty one means that no byte is left.
    if (at_ == filled_) {
      in_.read(reinterpret_cast<char*>(block_.data()), static_cast<std::streamsize>(block_.size()));
      filled_ = static_cast<std::size_t>(in_.gcount());
      at_ = 0;
      if (filled_ == 0) return false;
    }
    byte = block_[at_++];
    return true;
  }

 private:
  std::istream& in_;
  std::vector<unsigned char> block_;
  std::size_t filled_ = 0, at_ = 0;
};

class RawReader : public FrameReader {
 public:
  RawReader(std::unique_ptr<std::istream> in, const RawFrameLayout& layout)
      : in_(std::move(in)), bytes_(*in_), layout_(layout), mask_((1u << layout.bits) - 1u) {
    format_.width = layout.width;
    format_.height = layout.height;
    // The mask doubles as full scale: 12 bits give 4095.
    format_.maxValue = mask_;
  }

  bool ReadRow(std::uint16_t* row) override {
    if (!error_.empty()) return false;
    if (rowsRead_ == format_.height) {
      error_ = NoRowsLeft(format_.height);
      return false;
    }
    if (layout_.packing == RawPacking::Plain) {
      if (!ReadPlainRow(row)) return false;
      ++rowsRead_;
      return true;
    }
    // Packed samples run on from row to row without padding, so a row may begin in the middle of a
    // byte or of a pair.
    for (std::uint32_t x = 0; x < format_.width; ++x) {
      std::uint32_t value = 0;
      // The size was checked at opening, so a short read is a read fault.
      if (!NextSample(value)) {
        error_ = "read failed in row " + std::to_string(rowsRead_);
        return false;
      }
      row[x] = static_cast<std::uint16_t>(value);
    }
    ++rowsRead_;
    return true;
  }

 private:
  // Has to stay declared before bytes_, which is constructed from the stream it points to; members
  // are initialised in the order of their declaration.
  std::unique_ptr<std::istream> in_;
  ByteSource bytes_;
  RawFrameLayout layout_;
  std::uint32_t mask_;
  std::uint32_t rowsRead_ = 0;
  std::vector<unsigned char> plain_;
  // The stream's state between samples, which rows need not align with.
  std::uint64_t samplesRead_ = 0;
  // Bits read but not yet used, the next sample's at the bottom. At most 11 are left when another
  // byte is added, so 19 are the most ever held.
  std::uint32_t bitBuffer_ = 0;
  std::uint32_t bitsHeld_ = 0;
  bool pairPending_ = false;
  std::uint32_t pending_ = 0;

  // Whole rows of bytes or words; a word beyond the format's bits is refused
  // rather than cut.
  bool ReadPlainRow(std::uint16_t* row) {
    const std::uint32_t bytesPerSample = layout_.bits <= 8 ? 1 : 2;
    plain_.resize(std::size_t{format_.width} * bytesPerSample);
    in_->read(reinterpret_cast<char*>(plain_.data()), static_cast<std::streamsize>(plain_.size()));
    // The size was checked at opening, so a short read is a read fault.
    if (static_cast<std::size_t>(in_->gcount()) != plain_.size()) {
      error_ = "read failed in row " + std::to_string(rowsRead_);
      return false;
    }
    DecodeLittleEndianRow(plain_.data(), format_.width, bytesPerSample, row);
    // These depths fill their byte or word, so no value can lie beyond them.
    if (layout_.bits == 8 || layout_.bits == 16) return true;
    for (std::uint32_t x = 0; x < format_.width; ++x) {
      // With 12 bits the mask is 4095, and a word of 4096 is refused.
      if (row[x] <= mask_) continue;
      error_ = "row " + std::to_string(rowsRead_) + ", column " + std::to_string(x) + " holds " +
               std::to_string(row[x]) + ", beyond " + layout_.name + "'s " + std::to_string(layout_.bits) + " bits";
      return false;
    }
    return true;
  }

  bool NextSample(std::uint32_t& value) {
    // Counts the sample now being fetched, so it equals the total at the last one; the three-byte
    // case below depends on that.
    ++samplesRead_;
    unsigned char b0 = 0, b1 = 0, b2 = 0;
    switch (layout_.packing) {
      case RawPacking::Plain:
        return false;  // read a row at a time
      case RawPacking::BitStream:
        // With 12 bits, bytes 0x34, 0x12, 0xAB give 0x234 first. The 4 bits left over, 0x1, become
        // the low end of the next sample, 0xAB1.
        while (bitsHeld_ < layout_.bits) {
          if (!bytes_.Next(b0)) return false;
          bitBuffer_ |= static_cast<std::uint32_t>(b0) << bitsHeld_;
          bitsHeld_ += 8;
        }
        value = bitBuffer_ & mask_;
        bitBuffer_ >>= layout_.bits;
        bitsHeld_ -= layout_.bits;
        return true;
      case RawPacking::ThreeForTwo: {
        // The second pixel was decoded along with the first, so no byte is read for it.
        if (pairPending_) {
          pairPending_ = false;
          value = pending_;
          return true;
        }
        // High bits of each pixel in bytes 0 and 2; their low bits share
        // byte 1, the first pixel's at bit 0, the second's at bit 4.
        const std::uint32_t lowBits = layout_.bits - 8;
        const std::uint32_t lowMask = (1u << lowBits) - 1u;
        if (!bytes_.Next(b0) || !bytes_.Next(b1)) return false;
        // With 12 bits, bytes 0xAB, 0xCD, 0xEF give 0xABD here and 0xEFC as the pending second
        // pixel.
        value = static_cast<std::uint32_t>(b0) << lowBits | (b1 & lowMask);
        const std::uint64_t total = std::uint64_t{layout_.width} * layout_.height;
        if (samplesRead_ < total) {  // a lone last pixel has no third byte
          if (!bytes_.Next(b2)) return false;
          pending_ = static_cast<std::uint32_t>(b2) << lowBits | ((b1 >> 4) & lowMask);
          pairPending_ = true;
        }
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::uint64_t RawFrameBytes(const RawFrameLayout& layout) {
  const std::uint64_t samples = std::uint64_t{layout.width} * layout.height;
  switch (layout.packing) {
    case RawPacking::Plain:
      return samples * (layout.bits <= 8 ? 1 : 2);
    case RawPacking::BitStream:
      // Rounded up to a whole byte once, at the end of the image: 3 samples of 10 bits are 30 bits
      // and take 4 bytes.
      return (samples * layout.bits + 7) / 8;
    case RawPacking::ThreeForTwo:
      // Nine samples are four pairs of 3 bytes and a lone one of 2, 14 in all. This must agree
      // with what NextSample consumes.
      return samples / 2 * 3 + (samples % 2) * 2;
  }
  return 0;
}

bool ParseRawFrameLayout(const std::string& text, RawFrameLayout& layout, std::string& error) {
  RawFrameLayout parsed;
  std::size_t at = 0;
  // Steps past the x only when there is one; the increment comes last and its result is never 0
  // here, so it also serves as true.
  const auto separator = [&] { return at < text.size() && (text[at] == 'x' || text[at] == 'X') && ++at; };
  // The numbers may fill 32 bits here, so that a side that is merely too large gets the message
  // about the range and not the one about the form.
  const std::uint32_t any = 0xFFFFFFFFu;
  const bool size = Field(text, at, any, parsed.width) && separator() && Field(text, at, any, parsed.height);
  // The position stays on the colon, and the name is taken from the character after it.
  const bool named = size && at < text.size() && text[at] == ':';
  if (!size || (!named && (!separator() || !Field(text, at, any, parsed.bits) || at != text.size()))) {
    error = "raw layout \"" + text +
            "\" is not WIDTHxHEIGHTxBITS or WIDTHxHEIGHT:FORMAT (for example 2048x1536x16 or 2048x1536:Mono12p)";
    return false;
  }
  if (parsed.width == 0 || parsed.height == 0 || parsed.width > MAX_FRAME_SIDE || parsed.height > MAX_FRAME_SIDE) {
    error = "raw layout \"" + text + "\": width and height must be 1 to " + std::to_string(MAX_FRAME_SIDE);
    return false;
  }
  if (named) {
    if (!LookUpPixelFormat(text.substr(at + 1), parsed)) {
      error = "raw layout \"" + text + "\": the pixel format is not one of " + KnownPixelFormats();
      return false;
    }
  } else if (parsed.bits != 8 && parsed.bits != 16) {
    error = "raw layout \"" + text + "\": bits must be 8 or 16";
    return false;
  }
  // Assigned only when everything has passed, so a refused text leaves the caller's layout as it
  // was.
  layout = parsed;
  return true;
}

std::unique_ptr<FrameReader> OpenRawStream(std::unique_ptr<std::istream> in, std::uint64_t byteCount,
                                           const RawFrameLayout& layout, std::string& error) {
  // Checked again because the layout need not come from ParseRawFrameLayout; the size computation
  // and the reader's mask depend on these ranges.
  if (!ValidLayout(layout)) {
    error = "invalid raw layout " + LayoutName(layout);
    return nullptr;
  }
  const std::uint64_t expected = RawFrameBytes(layout);
  // With no header to consult, the length is the one check on the stated layout: 2048x1536:Mono12p
  // must have exactly 4718592 bytes.
  if (byteCount != expected) {
    error = "the file has " + std::to_string(byteCount) + " bytes, but a raw " + LayoutName(layout) + " frame has " +
            std::to_string(expected);
    return nullptr;
  }
  // The reader starts at the stream's current position, which must be the first sample.
  return std::make_unique<RawReader>(std::move(in), layout);
}
