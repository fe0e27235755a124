#include "sim/model/FaultPlan.h"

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
        old.erase(it);
        break;
      }
    }
    armed.push_back(next);
  }
  return armed;
}

}  // namespace

void FaultPlan::Arm(const std::vector<SimFailRule>& failRules, const std::vector<SimDropRule>& dropRules) {
  fails_ = Rearm(std::move(fails_), failRules);
  drops_ = Rearm(std::move(drops_), dropRules);
}

std::uint32_t FaultPlan::OnCall(const std::string& operation) {
  std::uint32_t status = STATUS_OK;
  for (ArmedFail& armed : fails_) {
    if (armed.rule.operation != operation) continue;
    if (armed.calls < 0xFFFFFFFFu) ++armed.calls;
    const bool hit = armed.calls == armed.rule.nth || (armed.rule.every && armed.calls > armed.rule.nth);
    if (hit && status == STATUS_OK) status = armed.rule.status;
  }
  return status;
}

bool FaultPlan::OnWriteTransfer(std::uint32_t cameraId, SimDropRule& fired) {
  auto firing = drops_.end();
  for (auto it = drops_.begin(); it != drops_.end(); ++it) {
    if (it->rule.cameraId != cameraId) continue;
    ++it->writes;
    if (firing == drops_.end() && it->writes >= it->rule.afterWrites) firing = it;
  }
  if (firing == drops_.end()) return false;
  fired = firing->rule;
  drops_.erase(firing);
  return true;
}
