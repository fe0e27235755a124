// What verify found: the defects still visible in frames taken with the
// camera's correction on, each inside an entry of the table compared (the
// camera did not mask it) or not wholly inside (the table misses it), and
// the verdict's one line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/analysis/Detections.h"

struct RemainingDefect {
  FoundDefect find;
  bool inside = false;  // every pixel of it lies in the table's entries
};

struct VerifyOutcome {
  DefectTable table;
  std::string tableName;                   // "camera 1's table", or the file's name
  std::vector<RemainingDefect> remaining;  // in key order

  std::size_t Inside() const;
  std::size_t Outside() const { return remaining.size() - Inside(); }
  bool Passed() const { return remaining.empty(); }
};

// The verdict in one line, without its line break: passed, or the defects
// that remain and what each side of the table says of them.
std::string VerifyVerdict(const VerifyOutcome& outcome);

// "inside an entry" or "outside the table": how the listing, the map and the report name a side.
const char* VerifySideText(bool inside);
