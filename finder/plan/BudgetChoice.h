// The table's budget as a 0/1 knapsack over the three entry costs (pixel,
// line and cluster entries: 4, 6 and 8 units), solved exactly: among items of
// one cost a best set always takes the most severe ones, so it is enough to
// try every count of pixel and of line items and fill the rest with the most
// severe cluster ones.
#pragma once

#include <cstdint>
#include <vector>

#include "defects/DefectTable.h"

struct BudgetItem {
  std::uint32_t cost = PIXEL_ENTRY_UNITS;  // one of the three entry costs
  double severity = 0;
};

// Which items to take: the greatest total severity whose cost is within budget.
std::vector<bool> ChooseWithinBudget(const std::vector<BudgetItem>& items, std::uint64_t budget);
