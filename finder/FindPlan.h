// From the finds and the kept entries to the table: finds a kept entry
// already covers are not added, the kept entries' cost comes off the budget
// first, and the finds that fit best (by severity) are added; the rest are
// dropped, each with its reason.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/Finds.h"

struct DroppedFind {
  Find find;
  const char* reason = "";
};

struct FindPlan {
  DefectTable table;  // the kept entries and the finds added
  std::vector<Find> added;
  std::vector<Find> covered;  // inside a kept entry
  std::vector<DroppedFind> dropped;
  std::uint64_t keptUnits = 0;
  std::uint64_t addedUnits = 0;
  std::optional<std::uint64_t> budget;  // units, when the capacity is known
};

// finds: in any order, disjoint components. budget: the table's capacity
// in units, which the kept entries must fit.
FindPlan PlanTable(std::vector<Find> finds, const DefectTable& keep, std::optional<std::uint64_t> budget);
