/*
 * Builds the table a find run proposes, starting from a copy of the kept one. Finds are first
 * merged by position, then sorted into covered, dropped and candidates, and the candidates compete
 * for the units the kept entries leave. Because a find at a kept position never becomes a
 * candidate, no kept entry is overwritten, and KeptEntries can later tell the two sorts apart by
 * position alone.
 */
#include "finder/plan/PlanTable.h"

#include <algorithm>
#include <cmath>

#include "finder/plan/BudgetChoice.h"

namespace {

std::uint32_t CostOf(const FoundDefect& f) { return CapacityCost(f.rect.width, f.rect.height); }

bool Inside(const DefectEntry& inner, const DefectEntry& outer) {
  // The sums are made in 64 bits so that a position plus a size cannot wrap.
  const auto right = [](const DefectEntry& e) { return static_cast<std::int64_t>(e.x) + e.width; };
  const auto bottom = [](const DefectEntry& e) { return static_cast<std::int64_t>(e.y) + e.height; };
  return inner.x >= outer.x && inner.y >= outer.y && right(inner) <= right(outer) && bottom(inner) <= bottom(outer);
}

// Two finds at one position cannot both be entries: one rectangle holds both.
std::vector<FoundDefect> MergeSamePositions(std::vector<FoundDefect> finds) {
  // Sorting brings finds at one position next to each other, so comparing with the last merged one
  // is enough.
  std::sort(finds.begin(), finds.end(), ByPosition);
  std::vector<FoundDefect> merged;
  for (const FoundDefect& f : finds) {
    if (merged.empty() || PositionKey(merged.back()) != PositionKey(f)) {
      merged.push_back(f);
      continue;
    }
    FoundDefect& m = merged.back();
    // Both rectangles start at the same corner, so the larger width and height hold both: 1 x 5
    // and 3 x 1 become 3 x 5.
    m.rect.width = std::max(m.rect.width, f.rect.width);
    m.rect.height = std::max(m.rect.height, f.rect.height);
    m.kind = FindKind::Cluster;
    // Severities add as a root of squares: 3 and 4 give 5.
    m.severity = std::hypot(m.severity, f.severity);
  }
  return merged;
}

}  // namespace

FindPlan PlanTable(std::vector<FoundDefect> finds, const DefectTable& keep, std::optional<std::uint64_t> budget) {
  FindPlan plan;
  plan.table = keep;
  plan.budget = budget;
  for (const auto& keyed : keep) plan.keptUnits += CapacityCost(keyed.second.width, keyed.second.height);

  std::vector<FoundDefect> candidates;
  for (const FoundDefect& f : MergeSamePositions(std::move(finds))) {
    // One kept entry must hold the whole find; two that cover it only together do not count here.
    const bool covered = std::any_of(keep.begin(), keep.end(), [&](const auto& k) { return Inside(f.rect, k.second); });
    if (covered) {
      plan.covered.push_back(f);
    } else if (keep.end() !=
               std::find_if(keep.begin(), keep.end(), [&](const auto& k) { return k.first == PositionKey(f); })) {
      plan.dropped.push_back({f, "a kept entry holds its position"});
    } else {
      candidates.push_back(f);
    }
  }

  std::vector<bool> chosen(candidates.size(), true);
  if (budget) {
    // Kept entries may already cost more than the budget; the test stops the unsigned subtraction
    // from wrapping, and nothing is then added.
    const std::uint64_t left = *budget > plan.keptUnits ? *budget - plan.keptUnits : 0;
    std::vector<BudgetItem> items;
    std::uint64_t total = 0;
    for (const FoundDefect& f : candidates) {
      items.push_back({CostOf(f), f.severity});
      total += CostOf(f);
    }
    // When all candidates fit, all stay chosen and the search is skipped.
    if (total > left) chosen = ChooseWithinBudget(items, left);
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (chosen[i]) {
      plan.added.push_back(candidates[i]);
      plan.addedUnits += CostOf(candidates[i]);
      plan.table.Store(candidates[i].rect);
    } else {
      plan.dropped.push_back({candidates[i], "over the budget"});
    }
  }
  // Most severe first, whatever the reason for the drop.
  std::stable_sort(plan.dropped.begin(), plan.dropped.end(),
                   [](const DroppedFind& a, const DroppedFind& b) { return a.find.severity > b.find.severity; });
  return plan;
}

std::vector<DefectEntry> KeptEntries(const FindPlan& plan) {
  std::vector<DefectKey> added;
  // The keys are sorted for the binary search below.
  for (const FoundDefect& f : plan.added) added.push_back(PositionKey(f));
  std::sort(added.begin(), added.end());
  std::vector<DefectEntry> kept;
  for (const auto& keyed : plan.table) {
    if (!std::binary_search(added.begin(), added.end(), keyed.first)) kept.push_back(keyed.second);
  }
  return kept;
}
