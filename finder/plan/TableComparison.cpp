/*
 * Judges each find against a table, pixel by pixel, and returns the finds in position order with
 * the answer beside each. CompareWithTable asks Covered, which narrows the table to the entries
 * that overlap the find and then looks for a holder of each pixel.
 */
#include "finder/plan/TableComparison.h"

#include <algorithm>
#include <cstdint>

namespace {

bool Holds(const DefectEntry& e, std::int64_t x, std::int64_t y) {
  return x >= e.x && y >= e.y && x < static_cast<std::int64_t>(e.x) + e.width &&
         y < static_cast<std::int64_t>(e.y) + e.height;
}

// Rectangles that only touch do not overlap: one ending at x 41 and one starting at 42 share no
// pixel.
bool Overlaps(const DefectEntry& a, const DefectEntry& b) {
  return static_cast<std::int64_t>(a.x) < static_cast<std::int64_t>(b.x) + b.width &&
         static_cast<std::int64_t>(b.x) < static_cast<std::int64_t>(a.x) + a.width &&
         static_cast<std::int64_t>(a.y) < static_cast<std::int64_t>(b.y) + b.height &&
         static_cast<std::int64_t>(b.y) < static_cast<std::int64_t>(a.y) + a.height;
}

// Every pixel of the rectangle in one entry or another.
bool Covered(const DefectEntry& rect, const DefectTable& table) {
  std::vector<DefectEntry> near;
  for (const auto& [key, entry] : table)
    if (Overlaps(entry, rect)) near.push_back(entry);
  for (std::int64_t y = rect.y; y < static_cast<std::int64_t>(rect.y) + rect.height; ++y) {
    for (std::int64_t x = rect.x; x < static_cast<std::int64_t>(rect.x) + rect.width; ++x) {
      // Different entries may hold different pixels. Entries 40, 5, 2, 1 and 42, 5, 2, 1 together
      // cover a find 40, 5, 4, 1, but one of width 5 fails at x 44.
      if (std::none_of(near.begin(), near.end(), [&](const DefectEntry& e) { return Holds(e, x, y); })) return false;
    }
  }
  return true;
}

}  // namespace

VerifyOutcome CompareWithTable(const std::vector<FoundDefect>& finds, const DefectTable& table,
                               const std::string& tableName) {
  VerifyOutcome outcome;
  outcome.table = table;
  outcome.tableName = tableName;
  // Finds are not merged, so two at one position count as two defects.
  for (const FoundDefect& f : finds) outcome.remaining.push_back({f, Covered(f.rect, table)});
  std::sort(outcome.remaining.begin(), outcome.remaining.end(),
            [](const RemainingDefect& a, const RemainingDefect& b) { return ByPosition(a.find, b.find); });
  return outcome;
}
