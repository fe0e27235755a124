// Parsing and validation of defect list lines against the camera's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "defects/DefectTable.h"

constexpr std::size_t DEFECT_LINE_READ_CHARS = 100;  // a box line is read through a 100-character buffer

enum class LineVerdict {
  Skipped,
  Stored,
  RefusedFormat,
  RefusedX,
  RefusedY,
  RefusedWidth,
  RefusedHeight,
  RefusedCapacity
};

bool IsRefusal(LineVerdict v);

// One per parse: keeps the running capacity total over the lines given to it.
class DefectListParser {
 public:
  DefectListParser(const DefectLimits& limits, DefectTable& table);

  // The line's characters as read (at most 100, no line break). Stores an
  // accepted entry; a capacity refusal leaves its entry stored too.
  LineVerdict ParseLine(std::string_view line);

 private:
  DefectLimits limits_;
  DefectTable& table_;
  // Wider than the budget so that no sum of costs can wrap past it.
  std::uint64_t totalUnits_ = 0;
};

struct LineRefusalText {
  std::string message;
  std::string caption;
};

// The message and caption of a refusal; the limits shown are those actually
// enforced. Empty texts for Skipped and Stored.
LineRefusalText DescribeRefusal(LineVerdict refusal, const DefectLimits& limits);
