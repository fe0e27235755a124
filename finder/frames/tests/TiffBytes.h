// TIFF files' directories built byte by byte, independently of the reader
// and the writer, with the places a test may spoil: pages that state an
// exposure time in their own directory, in an EXIF directory, or both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A stated exposure time: numerator over denominator, or a spoilt field.
struct StatedTime {
  std::uint32_t numerator = 1, denominator = 100;
  std::uint16_t type = 5;  // RATIONAL
  std::uint32_t count = 1;
};

struct TiffPage {
  std::optional<StatedTime> own, exif;
};

struct BuiltTiff {
  std::string bytes;
  std::vector<std::size_t> next;         // each page's next-directory field
  std::vector<std::size_t> ownRational;  // each page's value field of the own tag (0: none)
  std::vector<std::size_t> exifPointer;  // each page's value field of tag 34665 (0: none)

  void Patch32(std::size_t at, std::uint32_t value, bool big = false) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (big ? 24 - 8 * i : 8 * i));
  }
};

inline BuiltTiff BuildTiff(const std::vector<TiffPage>& pages, bool big = false) {
  BuiltTiff t;
  std::string& b = t.bytes;
  const auto put16 = [&](std::uint32_t v) {
    b += static_cast<char>(big ? v >> 8 : v & 0xFF);
    b += static_cast<char>(big ? v & 0xFF : v >> 8);
  };
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (big ? 24 - 8 * i : 8 * i));
  };
  b = big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  put32(8);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const TiffPage& page = pages[p];
    const std::uint32_t entries = 1 + (page.own ? 1 : 0) + (page.exif ? 1 : 0);
    const std::uint32_t ownEnd = static_cast<std::uint32_t>(b.size()) + 2 + 12 * entries + 4;
    const std::uint32_t exifAt = ownEnd + (page.own ? 8 : 0);
    put16(entries);
    put16(256);  // the width: an entry the reader passes over
    put16(4);
    put32(1);
    put32(64);
    t.ownRational.push_back(0);
    t.exifPointer.push_back(0);
    if (page.own) {
      put16(33434);
      put16(page.own->type);
      put32(page.own->count);
      t.ownRational.back() = b.size();
      put32(ownEnd);
    }
    if (page.exif) {
      put16(34665);
      put16(4);
      put32(1);
      t.exifPointer.back() = b.size();
      put32(exifAt);
    }
    t.next.push_back(b.size());
    put32(0);
    if (page.own) {
      put32(page.own->numerator);
      put32(page.own->denominator);
    }
    if (page.exif) {
      put16(1);
      put16(33434);
      put16(page.exif->type);
      put32(page.exif->count);
      put32(static_cast<std::uint32_t>(b.size()) + 8);
      put32(0);
      put32(page.exif->numerator);
      put32(page.exif->denominator);
    }
    if (p + 1 < pages.size()) t.Patch32(t.next.back(), static_cast<std::uint32_t>(b.size()), big);
  }
  return t;
}
