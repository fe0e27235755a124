// The table's budget as a 0/1 knapsack over the three entry costs (4, 6 and
// 8 units), solved exactly: among items of one cost a best set always takes
// the most severe ones, so it is enough to try every count of 4-unit and of
// 6-unit items and fill the rest with the most severe 8-unit ones.
#pragma once

#include <cstdint>
#include <vector>

struct BudgetItem {
  std::uint32_t cost = 4;  // 4, 6 or 8
  double severity = 0;
};

// Which items to take: the greatest total severity whose cost is within budget.
std::vector<bool> ChooseWithinBudget(const std::vector<BudgetItem>& items, std::uint64_t budget);
