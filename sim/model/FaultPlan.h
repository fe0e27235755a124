// Faults armed from the description: failing calls and dropped cameras.
// Each rule counts from the moment it is armed; re-arming with a description
// that still holds the same rule keeps its count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/SimDescription.h"

class FaultPlan {
 public:
  void Arm(const std::vector<SimFailRule>& failRules, const std::vector<SimDropRule>& dropRules);

  // Counts one call of the operation; the status it must fail with, or 0.
  std::uint32_t OnCall(const std::string& operation);

  // Counts one accepted write transfer to the camera; true when the camera
  // must leave now. The rule that fired is disarmed and returned in fired.
  bool OnWriteTransfer(std::uint32_t cameraId, SimDropRule& fired);

 private:
  struct ArmedFail {
    SimFailRule rule;
    std::uint32_t calls = 0;
  };
  struct ArmedDrop {
    SimDropRule rule;
    std::uint32_t writes = 0;
  };
  std::vector<ArmedFail> fails_;
  std::vector<ArmedDrop> drops_;
};
