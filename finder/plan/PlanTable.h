// From the finds and the kept entries to the table: finds a kept entry
// already covers are not added, the kept entries' cost comes off the budget
// first, and the finds that fit best (by severity) are added; the rest are
// dropped, each with its reason.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/analysis/Detections.h"
#include "finder/result/FindResult.h"

// finds: in any order, disjoint components. budget: the table's capacity
// in units, which the kept entries must fit.
FindPlan PlanTable(std::vector<FoundDefect> finds, const DefectTable& keep, std::optional<std::uint64_t> budget);

// The table's entries that were kept, not added from the finds, in key
// order: the one rule the summary, the map and the report tell them apart by.
std::vector<DefectEntry> KeptEntries(const FindPlan& plan);
