/*
 * Builds everything that precedes the samples in memory, then streams the rows after it. Open
 * checks the format, lays out the directories by computing their offsets, and hands the finished
 * head to RowWriter's Start. WriteRow turns samples into little-endian bytes in the shared buffer
 * and passes them on. The offsets are fixed before any byte is appended, so the order of the
 * appends has to match them.
 */
#include "finder/frames/TiffWriter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "finder/frames/FrameSize.h"
#include "finder/frames/TiffExposure.h"

namespace {

void Little16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Little32(std::string& out, std::uint32_t v) {
  Little16(out, v & 0xFFFF);
  Little16(out, v >> 16);
}

struct Field {
  std::uint16_t tag, type;  // type 3 SHORT, 4 LONG, 5 RATIONAL
  std::uint32_t value;      // the value, or for a rational its offset
};

// Fields here hold a single value, hence the count of 1. A SHORT fills the first two of the four
// value bytes and zeros pad the rest.
void Directory(std::string& out, const std::vector<Field>& fields) {
  Little16(out, static_cast<std::uint32_t>(fields.size()));
  for (const Field& f : fields) {
    Little16(out, f.tag);
    Little16(out, f.type);
    Little32(out, 1);
    if (f.type == 3) {
      Little16(out, f.value);
      Little16(out, 0);
    } else {
      Little32(out, f.value);
    }
  }
  Little32(out, 0);  // no next page
}

}  // namespace

// Expects a finite time that is not negative. 0.01 s becomes 10000/1000000, reduced to 1/100; 5000
// s would need 5000000000 microseconds, beyond 32 bits, so it becomes 5000/1.
void ExposureRational(double seconds, std::uint32_t& numerator, std::uint32_t& denominator) {
  const double micro = std::round(seconds * 1e6);
  std::uint64_t n = 0, d = 0;
  if (micro <= 4294967295.0) {
    n = static_cast<std::uint64_t>(micro);
    d = 1000000;
  } else {
    n = static_cast<std::uint64_t>(std::min(std::round(seconds), 4294967295.0));
    d = 1;
  }
  const std::uint64_t common = std::gcd(n, d);
  numerator = static_cast<std::uint32_t>(n / (common ? common : 1));
  denominator = static_cast<std::uint32_t>(d / (common ? common : 1));
}

bool TiffWriter::Open(const std::string& path, const FrameFormat& format, std::optional<double> exposureSeconds,
                      std::string& error) {
  // Widened before multiplying, so the product is exact when compared with the limit that keeps it
  // within a 32-bit field.
  const std::uint64_t dataBytes = std::uint64_t{format.width} * format.height * 2;
  if (format.width == 0 || format.height == 0 || format.width > MAX_FRAME_SIDE || format.height > MAX_FRAME_SIDE ||
      format.maxValue == 0 || format.maxValue > 65535 || dataBytes > 0xFFFFFFF0u) {
    error = "cannot write a TIFF frame of " + std::to_string(format.width) + " x " + std::to_string(format.height) +
            " with full scale " + std::to_string(format.maxValue);
    return false;
  }
  // TIFF wants the tags in ascending order. The strip offset, tag 273, is a placeholder filled in
  // below by its index 5, so a field inserted before it would shift that index.
  std::vector<Field> fields = {{256, 4, format.width},
                               {257, 4, format.height},
                               {258, 3, 16},
                               {259, 3, 1},
                               {262, 3, 1},
                               {273, 4, 0},
                               {277, 3, 1},
                               {278, 4, format.height},
                               {279, 4, static_cast<std::uint32_t>(dataBytes)}};
  if (exposureSeconds) fields.push_back({TIFF_EXIF_DIRECTORY_TAG, 4, 0});
  // The page's directory at 8, then the EXIF directory and its rational, then the strip.
  const std::uint32_t own = 8 + 2 + 12 * static_cast<std::uint32_t>(fields.size()) + 4;
  const std::uint32_t exif = own, rational = exif + 2 + 12 + 4;
  const std::uint32_t strip = exposureSeconds ? rational + 8 : own;
  fields[5].value = strip;
  if (exposureSeconds) fields.back().value = exif;
  // The explicit length keeps the signature's closing zero byte, which a plain C string would
  // drop.
  std::string head("II*\0", 4);
  Little32(head, 8);
  Directory(head, fields);
  if (exposureSeconds) {
    std::uint32_t numerator = 0, denominator = 1;
    ExposureRational(*exposureSeconds, numerator, denominator);
    Directory(head, {{TIFF_EXPOSURE_TIME_TAG, 5, rational}});
    Little32(head, numerator);
    Little32(head, denominator);
  }
  return Start(path, format, std::size_t{format.width} * 2, head, error);
}

bool TiffWriter::WriteRow(const std::uint16_t* row, std::string& error) {
  if (!RowFits(row, "full scale", error)) return false;
  for (std::uint32_t x = 0; x < format_.width; ++x) {
    bytes_[2 * x] = static_cast<unsigned char>(row[x] & 0xFF);
    bytes_[2 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
  }
  return PutRow(error);
}
