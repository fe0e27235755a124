/*
 * Decides, call by call, whether a simulated library call fails or a camera drops out. Arm sets
 * the rules; OnCall and OnWriteTransfer then advance the counters of the rules that match, so
 * their results depend on the order of calls.
 */
#include "sim/model/FaultPlan.h"

#include <algorithm>
#include <utility>

namespace {

// Keeps the counts of rules that are still described; new rules start at 0.
template <typename Armed, typename Rule>
std::vector<Armed> Rearm(std::vector<Armed> old, const std::vector<Rule>& rules) {
  std::vector<Armed> armed;
  for (const Rule& rule : rules) {
    Armed next{rule, 0};
    for (auto it = old.begin(); it != old.end(); ++it) {
      if (it->rule == rule) {
        next = *it;
        // An old entry is used up once matched, so two identical rules keep separate counts.
        old.erase(it);
        break;
      }
    }
    armed.push_back(next);
  }
  return armed;
}

bool Matches(const SimFailRule& rule, const FaultCall& call) {
  if (rule.operation != call.operation) return false;
  if (rule.cameraId && call.cameraId != rule.cameraId) return false;
  if (rule.reg && std::find(call.registers.begin(), call.registers.end(), *rule.reg) == call.registers.end())
    return false;
  // The end is summed in 64 bits so that a transfer reaching the top of the address range does not
  // wrap to 0.
  if (rule.address &&
      (*rule.address < call.address || std::uint64_t{*rule.address} >= std::uint64_t{call.address} + call.byteCount))
    return false;
  return true;
}

}  // namespace

void FaultPlan::Arm(const std::vector<SimFailRule>& failRules, const std::vector<SimDropRule>& dropRules) {
  fails_ = Rearm(std::move(fails_), failRules);
  drops_ = Rearm(std::move(drops_), dropRules);
}

std::optional<std::uint32_t> FaultPlan::OnCall(const FaultCall& call) {
  std::optional<std::uint32_t> answer;
  for (ArmedFail& armed : fails_) {
    if (!Matches(armed.rule, call)) continue;
    // Stops at the maximum, because wrapping to 0 would let the rule reach nth a second time.
    if (armed.calls < 0xFFFFFFFFu) ++armed.calls;
    const bool hit = armed.calls == armed.rule.nth || (armed.rule.every && armed.calls > armed.rule.nth);
    // No early exit here: later matching rules must count this call too, though the first hit
    // gives the answer.
    if (hit && !answer) answer = armed.rule.status;
  }
  return answer;
}

bool FaultPlan::OnWriteTransfer(std::uint32_t cameraId, SimDropRule& fired) {
  auto firing = drops_.end();
  for (auto it = drops_.begin(); it != drops_.end(); ++it) {
    if (it->rule.cameraId != cameraId) continue;
    ++it->writes;
    // One rule fires per transfer; >= lets another that is already due fire on the next one.
    if (firing == drops_.end() && it->writes >= it->rule.afterWrites) firing = it;
  }
  if (firing == drops_.end()) return false;
  fired = firing->rule;
  drops_.erase(firing);
  return true;
}
