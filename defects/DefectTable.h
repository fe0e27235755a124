// The in-memory defect table: rectangles keyed by position, one per position,
// kept in ascending key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

struct DefectEntry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const DefectEntry& a, const DefectEntry& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
  friend bool operator!=(const DefectEntry& a, const DefectEntry& b) { return !(a == b); }
};

// (x << 16) | (y & 0xFFFF) in 32-bit arithmetic, compared as signed: x from
// 32768 to 65535 gives negative keys, which sort before every smaller x.
using DefectKey = std::int32_t;

inline DefectKey MakeDefectKey(std::int32_t x, std::int32_t y) {
  const std::uint32_t bits = (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) & 0xFFFFu);
  return static_cast<DefectKey>(bits);
}

// A table field is 16 bits: no position or length beyond this can be held.
constexpr std::int32_t MAX_DEFECT_LENGTH = 65535;

// Capacity units an entry costs by its shape.
constexpr std::uint32_t PIXEL_ENTRY_UNITS = 4;
constexpr std::uint32_t LINE_ENTRY_UNITS = 6;
constexpr std::uint32_t CLUSTER_ENTRY_UNITS = 8;

inline std::uint32_t CapacityCost(std::int32_t width, std::int32_t height) {
  const bool narrow = width == 1;
  const bool flat = height == 1;
  if (narrow && flat) return PIXEL_ENTRY_UNITS;
  if (narrow || flat) return LINE_ENTRY_UNITS;
  return CLUSTER_ENTRY_UNITS;
}

// A camera's capacity counts entries of the cheapest shape: its budget in
// units is this many times the capacity.
constexpr std::uint32_t UNITS_PER_CAPACITY_ENTRY = PIXEL_ENTRY_UNITS;
// The largest capacity whose budget fits 32-bit units. A larger one cannot
// be held: its table image would not fit a 32-bit address space.
constexpr std::uint32_t MAX_CAPACITY_ENTRIES = UINT32_MAX / UNITS_PER_CAPACITY_ENTRY;

// The budget of a capacity, in a width that cannot wrap.
constexpr std::uint64_t CapacityUnits(std::uint32_t capacityEntries) {
  return std::uint64_t{capacityEntries} * UNITS_PER_CAPACITY_ENTRY;
}

// A camera's limits, the one form every part holds them in: sensor columns
// and rows (compared as signed), and the table budget in capacity units
// (compared as unsigned). A capacity counted in entries, as a camera or a
// user gives it, becomes units once, where it is read.
struct DefectLimits {
  std::int32_t sensorWidth;
  std::int32_t sensorHeight;
  std::uint32_t capacityUnits;
};

class DefectTable {
 public:
  using Map = std::map<DefectKey, DefectEntry>;

  // Adds the entry under its position's key, or lets it replace the entry
  // already there. True when the key was new.
  bool Store(const DefectEntry& entry) {
    auto [it, added] = entries_.insert_or_assign(MakeDefectKey(entry.x, entry.y), entry);
    (void)it;
    return added;
  }

  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

  Map::const_iterator begin() const { return entries_.begin(); }
  Map::const_iterator end() const { return entries_.end(); }

 private:
  Map entries_;
};
