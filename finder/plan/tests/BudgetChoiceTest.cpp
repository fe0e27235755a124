// The budget's choice against every subset of small sets of finds.
#include "finder/plan/BudgetChoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Returns the chosen items' severity and sets cost to their units, so that a test can check both
// the value and the budget.
double Total(const std::vector<BudgetItem>& items, const std::vector<bool>& chosen, std::uint64_t& cost) {
  double total = 0;
  cost = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!chosen[i]) continue;
    total += items[i].severity;
    cost += items[i].cost;
  }
  return total;
}

// Each bit of mask stands for one item, so n items take 2^n rounds: 4096 for the 12 that the
// random test uses at most. The shifts need fewer than 32 items.
double BestByBruteForce(const std::vector<BudgetItem>& items, std::uint64_t budget) {
  // The empty set fits any budget, so zero is the least answer.
  double best = 0;
  for (std::uint32_t mask = 0; mask < (1u << items.size()); ++mask) {
    double total = 0;
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (mask & (1u << i)) {
        total += items[i].severity;
        cost += items[i].cost;
      }
    }
    if (cost <= budget && total > best) best = total;
  }
  return best;
}

struct Case {
  const char* name;
  std::vector<BudgetItem> items;
  std::uint64_t budget;
};

class Budget : public ::testing::TestWithParam<Case> {};

// Compares totals rather than the chosen items, because equal severities can leave several best
// sets.
TEST_P(Budget, MatchesTheBestSubset) {
  const Case& c = GetParam();
  const std::vector<bool> chosen = ChooseWithinBudget(c.items, c.budget);
  ASSERT_EQ(chosen.size(), c.items.size());
  std::uint64_t cost = 0;
  const double total = Total(c.items, chosen, cost);
  EXPECT_LE(cost, c.budget);
  EXPECT_NEAR(total, BestByBruteForce(c.items, c.budget), 1e-9);
}

// The budgets sit on edges: 3 is below the cheapest entry and 18 is exactly 4 + 6 + 8. With 13,
// the best is the cluster and one pixel, 8 + 3 = 11 for 12 units, leaving one unit unused.
INSTANTIATE_TEST_SUITE_P(Finder, Budget,
                         ::testing::Values(Case{"nothingFits", {{4, 9}, {6, 8}, {8, 7}}, 3},
                                           Case{"everythingFits", {{4, 9}, {6, 8}, {8, 7}}, 18},
                                           // Two pixels beat the one cluster that is more severe than either.
                                           Case{"twoPixelsOverACluster", {{4, 6}, {4, 6}, {8, 10}}, 8},
                                           // The most severe item does not belong to the best set.
                                           Case{"greedyFails", {{8, 10}, {6, 7}, {6, 7}}, 12},
                                           Case{"oddBudget", {{6, 5}, {4, 3}, {4, 3}, {8, 8}}, 13},
                                           Case{"equalSeverities", {{4, 1}, {6, 1}, {8, 1}, {4, 1}, {6, 1}}, 14}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Budget, RandomSmallSetsMatchTheBestSubset) {
  // A fixed seed gives the same sets on each run, so a failing round can be repeated by its
  // number.
  std::mt19937 random(20261215);
  const std::uint32_t costs[] = {4, 6, 8};
  for (int round = 0; round < 400; ++round) {
    std::vector<BudgetItem> items(1 + random() % 12);
    for (BudgetItem& item : items) {
      item.cost = costs[random() % 3];
      // Severities run from 6.0 to 105.9 in steps of a tenth.
      item.severity = 6.0 + (random() % 1000) / 10.0;
    }
    // Budgets run from 0 to 59 units, while 12 items can cost up to 96, so the rounds include
    // tight and loose budgets.
    const std::uint64_t budget = random() % 60;
    const std::vector<bool> chosen = ChooseWithinBudget(items, budget);
    std::uint64_t cost = 0;
    const double total = Total(items, chosen, cost);
    ASSERT_LE(cost, budget) << "round " << round;
    ASSERT_NEAR(total, BestByBruteForce(items, budget), 1e-9) << "round " << round;
  }
}

}  // namespace
