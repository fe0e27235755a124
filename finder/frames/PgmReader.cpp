/*
 * Reads binary PGM in two stages. OpenPgmStream parses the header, then measures the rest of the
 * stream and demands exactly the bytes the header implies, before a PgmReader and its row buffer
 * are made. The parser leaves the stream at the first sample byte, which both the length check and
 * the reader rely on. ReadRow then decodes the rows in order; a fault stays in error_ and makes
 * every later call fail.
 */
#include "finder/frames/PgmReader.h"

#include <vector>

#include "finder/frames/FrameSize.h"
#include "finder/frames/RowSamples.h"

namespace {

// Takes the int that get() and peek() return, so end of file needs no test of its own here: it is
// neither a space nor a digit.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

class HeaderParser {
 public:
  HeaderParser(std::istream& in, std::string& error) : in_(in), error_(error) {}

  bool Parse(FrameFormat& format) {
    const int p = in_.get();
    const int five = in_.get();
    if (p != 'P' || five != '5') {
      if (p == 'P' && five == '2') return Fail("plain (text) PGM is not read; save the frame as binary PGM (P5)");
      return Fail("not a binary PGM file (it does not start with \"P5\")");
    }
    // The signature must be followed by a separator, as every field is.
    if (!IsSpace(in_.peek()) && in_.peek() != '#') return Fail("PGM header: no white space after \"P5\"");
    // The fields are read in file order, and each call leaves the character after its number
    // unread for the next one. The limits keep both sides within MAX_FRAME_SIDE and the maxval
    // within two bytes.
    if (!Number("width", MAX_FRAME_SIDE, format.width) || !Number("height", MAX_FRAME_SIDE, format.height) ||
        !Number("maxval", 65535, format.maxValue))
      return false;
    // Exactly one white space character ends the header; the samples follow.
    if (!IsSpace(in_.get())) return Fail("PGM header: maxval must be followed by one white space character");
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }

  // Skips white space and comments, then reads a decimal number from 1 to max.
  bool Number(const char* what, std::uint32_t max, std::uint32_t& value) {
    int c = in_.get();
    for (;;) {
      // The inner loop stops on the line end itself, which the next pass skips as white space;
      // several comments in a row are handled the same way.
      if (c == '#') {
        while (c != '\n' && c != '\r' && c != std::char_traits<char>::eof()) c = in_.get();
      } else if (IsSpace(c)) {
        c = in_.get();
      } else {
        break;
      }
    }
    if (c == std::char_traits<char>::eof()) return Fail(std::string("PGM header ends before the ") + what);
    if (!IsDigit(c)) return Fail(std::string("PGM header: the ") + what + " is not a decimal number");
    std::uint64_t result = 0;
    for (; IsDigit(c); c = in_.get()) {
      result = result * 10 + static_cast<std::uint64_t>(c - '0');
      // Tested after each digit, so a long run of digits cannot overflow: 70000 as a maxval is
      // refused at its fifth digit.
      if (result > max) return Fail(std::string("PGM header: the ") + what + " is above " + std::to_string(max));
    }
    // Puts the delimiter back. After the maxval it is the one white space character that Parse
    // still has to consume; if it were lost here, Parse would take the first sample byte in its
    // place.
    if (c != std::char_traits<char>::eof()) in_.unget();
    // Refuses a number with something stuck to it, such as "12a". A '#' passes here because a
    // comment may follow a field, but after the maxval Parse refuses it.
    if (c != std::char_traits<char>::eof() && !IsSpace(c) && c != '#')
      return Fail(std::string("PGM header: the ") + what + " is not a decimal number");
    if (result == 0) return Fail(std::string("PGM header: the ") + what + " is 0");
    value = static_cast<std::uint32_t>(result);
    return true;
  }

  std::istream& in_;
  std::string& error_;
};

// The bytes from the stream's position to its end; the position is kept.
bool RemainingBytes(std::istream& in, std::uint64_t& remaining) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return false;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  // Back to the first sample before any result is judged, because the reader continues from this
  // position.
  in.seekg(here);
  if (end == std::streampos(-1) || !in || end < here) return false;
  remaining = static_cast<std::uint64_t>(end - here);
  return true;
}

class PgmReader : public FrameReader {
 public:
  PgmReader(std::unique_ptr<std::istream> in, const FrameFormat& format)
      : in_(std::move(in)), bytesPerSample_(format.maxValue > 255 ? 2 : 1) {
    format_ = format;
    // One row is buffered at a time, whatever the height.
    bytes_.resize(std::size_t{format.width} * bytesPerSample_);
  }

  // On a sample above maxval the caller's row is already partly overwritten, so its content is of
  // no use after false.
  bool ReadRow(std::uint16_t* row) override {
    if (!error_.empty()) return false;
    if (rowsRead_ == format_.height) return Fail(NoRowsLeft(format_.height));
    in_->read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    if (static_cast<std::size_t>(in_->gcount()) != bytes_.size())
      return Fail("the data ends in row " + std::to_string(rowsRead_) + " of " + std::to_string(format_.height) +
                  " (file truncated?)");
    for (std::uint32_t x = 0; x < format_.width; ++x) {
      // Two-byte samples have the high byte first: bytes 1 and 2 give 258.
      const std::uint16_t value =
          bytesPerSample_ == 1 ? bytes_[x] : static_cast<std::uint16_t>(bytes_[2 * x] << 8 | bytes_[2 * x + 1]);
      if (value > format_.maxValue)
        return Fail("sample " + std::to_string(value) + " at x " + std::to_string(x) + ", y " +
                    std::to_string(rowsRead_) + " is above maxval " + std::to_string(format_.maxValue));
      row[x] = value;
    }
    ++rowsRead_;
    // More bytes than the header describes: most likely a wrong maxval or size.
    if (rowsRead_ == format_.height && in_->peek() != std::char_traits<char>::eof())
      return Fail("data continues after the last row: the header's size or maxval does not match the data");
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    error_ = message;
    return false;
  }

  std::unique_ptr<std::istream> in_;
  std::uint32_t bytesPerSample_;
  std::vector<unsigned char> bytes_;
  std::uint32_t rowsRead_ = 0;
};

}  // namespace

std::unique_ptr<FrameReader> OpenPgmStream(std::unique_ptr<std::istream> in, std::string& error) {
  FrameFormat format;
  HeaderParser parser(*in, error);
  if (!parser.Parse(format)) return nullptr;
  // The header's size is only a claim until the file's length backs it:
  // nothing is sized from it before that.
  const std::uint64_t sampleBytes = format.maxValue > 255 ? 2 : 1;
  // Computed in 64 bits, since the product of both sides and the sample size may not fit in 32.
  const std::uint64_t rowBytes = std::uint64_t{format.width} * sampleBytes;
  const std::uint64_t dataBytes = rowBytes * format.height;
  std::uint64_t remaining = 0;
  if (!RemainingBytes(*in, remaining)) {
    error = "cannot find its size";
    return nullptr;
  }
  const std::string claim = "the header claims " + std::to_string(format.width) + " x " +
                            std::to_string(format.height) + " samples (" + std::to_string(dataBytes) + " bytes)";
  if (remaining < dataBytes) {
    // Rows count from 0, as in ReadRow's messages: 1234 bytes of a 100 x 50 frame with one byte
    // per sample end in row 12. The division is defined because the parser refuses a width of 0.
    error = claim + ", but " + std::to_string(remaining) + " follow it: the data ends in row " +
            std::to_string(remaining / rowBytes) + " of " + std::to_string(format.height) + " (file truncated?)";
    return nullptr;
  }
  if (remaining > dataBytes) {
    error = "data continues after the last row: " + claim + ", but " + std::to_string(remaining) +
            " follow it; the header's size or maxval does not match the data";
    return nullptr;
  }
  // The stream changes owner only here; on each earlier return it is destroyed together with the
  // parameter.
  return std::make_unique<PgmReader>(std::move(in), format);
}
