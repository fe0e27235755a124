/*
 * Words a verify run's outcome as one line. VerifyVerdict returns early when nothing remains, then
 * splits the remaining defects by whether each lies inside the table's entries, because the two
 * sides have different causes: a defect inside was not masked by the camera, one outside is
 * missing from the table.
 */
#include "finder/result/VerifyResult.h"

#include <algorithm>

namespace {

std::string Defects(std::size_t count) { return std::to_string(count) + (count == 1 ? " defect" : " defects"); }

}  // namespace

std::size_t VerifyOutcome::Inside() const {
  return static_cast<std::size_t>(
      std::count_if(remaining.begin(), remaining.end(), [](const RemainingDefect& r) { return r.inside; }));
}

const char* VerifySideText(bool inside) { return inside ? "inside an entry" : "outside the table"; }

std::string VerifyVerdict(const VerifyOutcome& outcome) {
  const std::size_t entries = outcome.table.Count();
  if (outcome.Passed()) {
    return "passed: no defect remains in the frames; " + outcome.tableName + " (" + std::to_string(entries) +
           (entries == 1 ? " entry" : " entries") + ") masks every one";
  }
  const std::size_t inside = outcome.Inside(), outside = outcome.Outside();
  // Both helpers take the count of their own side, so "it" or "them" agrees with it.
  const auto notMasked = [](std::size_t count) {
    return std::string("the camera did not mask ") + (count == 1 ? "it" : "them") +
           " (its defect correction is off, or the frames were taken before the write)";
  };
  const auto missed = [](std::size_t count) {
    return std::string("the table misses ") + (count == 1 ? "it" : "them") +
           " (dropped for the budget, or new since the find)";
  };
  // At least one defect remains from here on, so inside and outside cannot both be zero.
  const std::size_t all = outcome.remaining.size();
  std::string s = "failed: " + Defects(all) + (all == 1 ? " remains" : " remain");
  if (outside == 0) {
    return s + (all == 1 ? ", inside an entry of " : ", all inside entries of ") + outcome.tableName + ": " +
           notMasked(all);
  }
  if (inside == 0) return s + (all == 1 ? ", outside " : ", all outside ") + outcome.tableName + ": " + missed(all);
  // Mixed case: 5 remaining with 2 inside reads "failed: 5 defects remain: 3 outside", then "2
  // inside its entries", each with its cause.
  return s + ": " + std::to_string(outside) + " outside " + outcome.tableName + ": " + missed(outside) + "; " +
         std::to_string(inside) + " inside its entries: " + notMasked(inside);
}
