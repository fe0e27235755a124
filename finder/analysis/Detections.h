// What the frame analysis reports: detections on single pixels and along
// lines, and the finds (table entries) they are grouped into.
#pragma once

#include <cstdint>
#include <string>

#include "defects/DefectTable.h"

enum class FindKind : std::uint8_t { Hot, Dead, Bright, Stuck, Noisy, Column, Row, Cluster };

constexpr int FIND_KIND_COUNT = 8;

// The name used in the summary and the map: "hot", "dark/dead", ...
const char* FindKindName(FindKind kind);

// "X, Y, W, H" of an entry, without the line break: how the summary and the
// map name an entry.
std::string EntryText(const DefectEntry& entry);

// Severity is in spreads beyond the expected value, so a detection at the
// threshold has severity K. It is the strength of the stacks' means (and of
// the dark stack's temporal variance), not a count of the frames that show
// a defect: a fixed-pattern defect shows in every frame alike, so such a
// count would tell nothing the mean does not, and testing each frame apart
// would cost memory for every frame.
struct PixelDetection {
  std::uint32_t index = 0;  // y * width + x
  FindKind kind = FindKind::Hot;
  float severity = 0;
};

struct LineDetection {
  bool vertical = true;  // a column (segment); else a row (segment)
  std::int32_t at = 0;   // the column's x or the row's y
  std::int32_t start = 0;
  std::int32_t length = 0;
  float severity = 0;
};

// A defect found in the frames: one entry of the table to be.
struct FoundDefect {
  DefectEntry rect;
  FindKind kind = FindKind::Hot;
  double severity = 0;
};

// The table's key of the found defect's position.
inline DefectKey PositionKey(const FoundDefect& f) { return MakeDefectKey(f.rect.x, f.rect.y); }
// In the table's key order.
inline bool ByPosition(const FoundDefect& a, const FoundDefect& b) { return PositionKey(a) < PositionKey(b); }
