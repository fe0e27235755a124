// Test helpers: table images cut into write transfers the way Norrith sends
// them (groups of 66 records, each but the last followed by the "more"
// marker, the last by the end marker), built here by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/model/SimCamera.h"

struct Transfer {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> RecordBytes(const DefectRecord& r) {
  return {static_cast<std::uint8_t>(r.x >> 8),      static_cast<std::uint8_t>(r.x),
          static_cast<std::uint8_t>(r.y >> 8),      static_cast<std::uint8_t>(r.y),
          static_cast<std::uint8_t>(r.width >> 8),  static_cast<std::uint8_t>(r.width),
          static_cast<std::uint8_t>(r.height >> 8), static_cast<std::uint8_t>(r.height)};
}

inline std::vector<Transfer> WriteTransfers(const std::vector<DefectRecord>& records) {
  std::vector<Transfer> transfers;
  const std::size_t groups = records.empty() ? 1 : (records.size() + 65) / 66;
  for (std::size_t g = 0; g < groups; ++g) {
    Transfer t;
    t.address = DEFECT_TABLE_BASE + static_cast<std::uint32_t>(528 * g);
    for (std::size_t i = 66 * g; i < records.size() && i < 66 * (g + 1); ++i) {
      const auto bytes = RecordBytes(records[i]);
      t.bytes.insert(t.bytes.end(), bytes.begin(), bytes.end());
    }
    const std::uint8_t* marker = g + 1 == groups ? DEFECT_END_MARKER : DEFECT_MORE_MARKER;
    t.bytes.insert(t.bytes.end(), marker, marker + 8);
    transfers.push_back(t);
  }
  return transfers;
}

// Distinct single-pixel records inside a 2048 x 1536 sensor.
inline std::vector<DefectRecord> PixelRecords(std::size_t count, std::uint16_t seed = 0) {
  std::vector<DefectRecord> records;
  for (std::size_t i = 0; i < count; ++i)
    records.push_back({static_cast<std::uint16_t>((i * 7 + seed) % 2048), static_cast<std::uint16_t>(i % 1536), 1, 1});
  return records;
}

inline std::vector<std::uint8_t> ImageOf(const std::vector<DefectRecord>& records) {
  std::vector<std::uint8_t> image;
  for (const auto& r : records) {
    const auto bytes = RecordBytes(r);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  image.insert(image.end(), DEFECT_END_MARKER, DEFECT_END_MARKER + 8);
  return image;
}
