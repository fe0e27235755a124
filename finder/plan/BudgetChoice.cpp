/*
 * Picks the most valuable set of items that fits the budget. ClassOf splits the items by cost and
 * sorts each class by severity with running totals, so the value of taking the first n of a class
 * is one lookup. ChooseWithinBudget tries the counts against those totals, then turns the best
 * counts back into flags in the order of the items.
 */
#include "finder/plan/BudgetChoice.h"

#include <algorithm>
#include <numeric>

namespace {

// Indices of the items of one cost, most severe first, and their running totals.
struct CostClass {
  std::vector<std::size_t> order;
  // The leading zero makes totals[n] the sum of the n most severe: severities 5 and 9 give 0, 9,
  // 14.
  std::vector<double> totals{0.0};
};

CostClass ClassOf(const std::vector<BudgetItem>& items, std::uint32_t cost) {
  CostClass c;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].cost == cost) c.order.push_back(i);
  }
  std::stable_sort(c.order.begin(), c.order.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].severity > items[b].severity; });
  for (std::size_t i : c.order) c.totals.push_back(c.totals.back() + items[i].severity);
  return c;
}

}  // namespace

std::vector<bool> ChooseWithinBudget(const std::vector<BudgetItem>& items, std::uint64_t budget) {
  const CostClass fours = ClassOf(items, PIXEL_ENTRY_UNITS), sixes = ClassOf(items, LINE_ENTRY_UNITS),
                  eights = ClassOf(items, CLUSTER_ENTRY_UNITS);
  std::uint64_t best4 = 0, best6 = 0, best8 = 0;
  double best = -1;
  const std::uint64_t max4 = std::min<std::uint64_t>(fours.order.size(), budget / PIXEL_ENTRY_UNITS);
  for (std::uint64_t a = 0; a <= max4; ++a) {
    const std::uint64_t left4 = budget - PIXEL_ENTRY_UNITS * a;
    const std::uint64_t max6 = std::min<std::uint64_t>(sixes.order.size(), left4 / LINE_ENTRY_UNITS);
    for (std::uint64_t b = 0; b <= max6; ++b) {
      const std::uint64_t left6 = left4 - LINE_ENTRY_UNITS * b;
      // Severities are taken as not negative, so filling up with clusters never lowers the total.
      const std::uint64_t c = std::min<std::uint64_t>(eights.order.size(), left6 / CLUSTER_ENTRY_UNITS);
      const double total = fours.totals[a] + sixes.totals[b] + eights.totals[c];
      if (total > best) {
        best = total;
        best4 = a;
        best6 = b;
        best8 = c;
      }
    }
  }
  std::vector<bool> chosen(items.size(), false);
  for (std::uint64_t i = 0; i < best4; ++i) chosen[fours.order[i]] = true;
  for (std::uint64_t i = 0; i < best6; ++i) chosen[sixes.order[i]] = true;
  for (std::uint64_t i = 0; i < best8; ++i) chosen[eights.order[i]] = true;
  return chosen;
}
