/*
 * Builds 16-bit grey PNG and TIFF files in memory as byte strings, then writes each out in one go.
 * The PNG path turns samples into rows, wraps those in a zlib stream and packs the stream into
 * checksummed chunks. The TIFF path emits a header, then a directory and strip for each page, and
 * treats a single image as a one-page stack. Callers supply width times height samples per image,
 * because row positions and strip offsets are computed from those two numbers.
 */
#include "tests/find/GreyImageFiles.h"

#include <algorithm>
#include <fstream>

namespace {

void Big32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
void Little16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Little32(std::string& out, std::uint32_t v) {
  Little16(out, v & 0xFFFF);
  Little16(out, v >> 16);
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t Adler32(const std::string& bytes) {
  std::uint32_t a = 1, b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

// The length counts only the data, while the CRC also covers the four type bytes, so the empty
// IEND chunk has length 0 but still a CRC over its type.
void Chunk(std::string& png, const char* type, const std::string& data) {
  Big32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  Big32(png, Crc32(typed));
}

bool Save(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Closing flushes the buffer, so the state tested next also reflects an error in that last
  // write.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace

bool WriteGrey16Png(const std::string& path, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint16_t>& samples) {
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint16_t v = samples[static_cast<std::size_t>(y) * width + x];
      raw += static_cast<char>(v >> 8);
      raw += static_cast<char>(v & 0xFF);
    }
  }
  std::string zlib("\x78\x01", 2);
  // A stored block has a 16-bit length, so 70000 bytes become a block of 65535 flagged 0 and a
  // final one of 4465 flagged 1. The at == 0 test lets empty input still produce one final block.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    zlib += static_cast<char>(at + length == raw.size() ? 1 : 0);
    Little16(zlib, static_cast<std::uint32_t>(length));
    Little16(zlib, static_cast<std::uint32_t>(~length & 0xFFFF));
    zlib += raw.substr(at, length);
    if (at + length == raw.size()) break;
  }
  // The checksum covers the rows with their filter bytes but not the block headers, and is
  // big-endian, unlike the block lengths.
  Big32(zlib, Adler32(raw));

  std::string header;
  Big32(header, width);
  Big32(header, height);
  header += std::string("\x10\x00\x00\x00\x00", 5);  // 16 bits, grey, deflate, filter 0, not interlaced
  std::string png("\x89PNG\r\n\x1a\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", "");
  return Save(path, png);
}

bool WriteGrey16Tiff(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint16_t>& samples) {
  return WriteGrey16TiffStack(path, width, height, {samples});
}

bool WriteGrey16TiffStack(const std::string& path, std::uint32_t width, std::uint32_t height,
                          const std::vector<std::vector<std::uint16_t>>& pages) {
  struct Field {
    std::uint16_t tag;
    std::uint16_t type;  // 3 SHORT, 4 LONG
    std::uint32_t value;
  };
  constexpr std::uint32_t K_FIELDS = 9;
  constexpr std::uint32_t K_DIRECTORY_SIZE = 2 + K_FIELDS * 12 + 4;
  const std::uint32_t byteCount = width * height * 2;
  std::string tiff("II*\0", 4);
  Little32(tiff, 8);
  // Each page: its directory, then its one strip; the next page follows.
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const auto directory = static_cast<std::uint32_t>(tiff.size());
    const std::uint32_t data = directory + K_DIRECTORY_SIZE;
    // TIFF requires directory entries in ascending tag order.
    const Field fields[K_FIELDS] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 16},     {259, 3, 1},         {262, 3, 1},
        {273, 4, data},  {277, 3, 1},      {278, 4, height}, {279, 4, byteCount},
    };
    Little16(tiff, K_FIELDS);
    for (const Field& f : fields) {
      Little16(tiff, f.tag);
      Little16(tiff, f.type);
      Little32(tiff, 1);
      if (f.type == 3) {
        Little16(tiff, f.value);
        Little16(tiff, 0);
      } else {
        Little32(tiff, f.value);
      }
    }
    // With two 2 x 1 pages, the first directory is at 8, its strip at 8 + 114 = 122 and the second
    // directory at 122 + 4 = 126.
    Little32(tiff, page + 1 < pages.size() ? data + byteCount : 0);  // the next page's directory, or none
    for (const std::uint16_t v : pages[page]) Little16(tiff, v);
  }
  return Save(path, tiff);
}
