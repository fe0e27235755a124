/*
 * Turns a user's layout text and a headerless byte stream into a frame reader. Parsing fills a
 * layout; opening checks that layout again, together with the byte count, before a reader is
 * built, so the reader can take its sizes as given. Rows then come strictly in order from the
 * stream, through one reused byte buffer, and are widened to 16-bit samples. The first fault stays
 * in error_ and ends the reading.
 */
#include "finder/io/RawReader.h"

#include <vector>

#include "finder/io/FrameSize.h"
#include "finder/io/RowSamples.h"

namespace {

// A decimal field of the layout text from at; advances at past it.
bool Field(const std::string& text, std::size_t& at, std::uint32_t max, std::uint32_t& value) {
  const std::size_t start = at;
  std::uint64_t result = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    result = result * 10 + static_cast<std::uint64_t>(text[at] - '0');
    // Checked after each digit, so the 64-bit sum cannot wrap however long the text is: with a
    // 32-bit max, twenty nines stop at the tenth.
    if (result > max) return false;
  }
  // No digit at all is a refusal, which covers an empty field and a sign: "-1x1x8" fails at its
  // first character.
  if (at == start) return false;
  value = static_cast<std::uint32_t>(result);
  return true;
}

bool ValidLayout(const RawFrameLayout& layout) {
  return layout.width >= 1 && layout.width <= kMaxFrameSide && layout.height >= 1 && layout.height <= kMaxFrameSide &&
         (layout.bits == 8 || layout.bits == 16);
}

std::uint64_t LayoutBytes(const RawFrameLayout& layout) {
  // The first factor makes the product 64-bit: 65535 x 65535 x 2 is 8589672450, too large for 32
  // bits.
  return std::uint64_t{layout.width} * layout.height * (layout.bits / 8);
}

class RawReader : public FrameReader {
 public:
  RawReader(std::unique_ptr<std::istream> in, const RawFrameLayout& layout)
      : in_(std::move(in)), bytesPerSample_(layout.bits / 8) {
    format_.width = layout.width;
    format_.height = layout.height;
    format_.maxValue = layout.bits == 8 ? 255 : 65535;
    bytes_.resize(std::size_t{layout.width} * bytesPerSample_);
  }

  bool ReadRow(std::uint16_t* row) override {
    if (!error_.empty()) return false;
    if (rowsRead_ == format_.height) {
      error_ = NoRowsLeft(format_.height);
      return false;
    }
    in_->read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    // The size was checked at opening, so a short read is a read fault.
    if (static_cast<std::size_t>(in_->gcount()) != bytes_.size()) {
      error_ = "read failed in row " + std::to_string(rowsRead_);
      return false;
    }
    DecodeLittleEndianRow(bytes_.data(), format_.width, bytesPerSample_, row);
    ++rowsRead_;
    return true;
  }

 private:
  std::unique_ptr<std::istream> in_;
  std::uint32_t bytesPerSample_;
  std::vector<unsigned char> bytes_;
  std::uint32_t rowsRead_ = 0;
};

}  // namespace

bool ParseRawFrameLayout(const std::string& text, RawFrameLayout& layout, std::string& error) {
  RawFrameLayout parsed;
  std::size_t at = 0;
  // Steps over an x only when one is there; at is above zero after the step, so the last operand
  // counts as true.
  const auto separator = [&] { return at < text.size() && (text[at] == 'x' || text[at] == 'X') && ++at; };
  const std::uint32_t any = 0xFFFFFFFFu;
  // The fields may use the full 32-bit range so that 65536 reaches the range message below instead
  // of this one. The final test refuses text left over after the bits.
  if (!Field(text, at, any, parsed.width) || !separator() || !Field(text, at, any, parsed.height) || !separator() ||
      !Field(text, at, any, parsed.bits) || at != text.size()) {
    error = "raw layout \"" + text + "\" is not WIDTHxHEIGHTxBITS (for example 2048x1536x16)";
    return false;
  }
  if (parsed.width == 0 || parsed.height == 0 || parsed.width > kMaxFrameSide || parsed.height > kMaxFrameSide) {
    error = "raw layout \"" + text + "\": width and height must be 1 to " + std::to_string(kMaxFrameSide);
    return false;
  }
  if (parsed.bits != 8 && parsed.bits != 16) {
    error = "raw layout \"" + text + "\": bits must be 8 or 16";
    return false;
  }
  layout = parsed;
  return true;
}

std::unique_ptr<FrameReader> OpenRawStream(std::unique_ptr<std::istream> in, std::uint64_t byteCount,
                                           const RawFrameLayout& layout, std::string& error) {
  // A layout need not have come from the parser, so it is checked before its size is computed.
  if (!ValidLayout(layout)) {
    error = "invalid raw layout " + std::to_string(layout.width) + "x" + std::to_string(layout.height) + "x" +
            std::to_string(layout.bits);
    return nullptr;
  }
  const std::uint64_t expected = LayoutBytes(layout);
  if (byteCount != expected) {
    error = "the file has " + std::to_string(byteCount) + " bytes, but a raw " + std::to_string(layout.width) + "x" +
            std::to_string(layout.height) + "x" + std::to_string(layout.bits) + " frame has " +
            std::to_string(expected);
    return nullptr;
  }
  return std::make_unique<RawReader>(std::move(in), layout);
}
