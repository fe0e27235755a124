// Faults armed from the description: failing calls and dropped cameras.
// Each rule counts from the moment it is armed; re-arming with a description
// that still holds the same rule keeps its count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/model/SimDescription.h"

// One library call as fail rules see it: what it is aimed at.
struct FaultCall {
  std::string operation;
  std::optional<std::uint32_t> cameraId;  // the camera named or behind the handle, when known
  std::vector<std::uint32_t> registers;   // ReadRegisters: the addresses read
  std::uint32_t address = 0;              // ReadMemory/WriteMemory: the bytes transferred
  std::uint32_t byteCount = 0;
};

class FaultPlan {
 public:
  void Arm(const std::vector<SimFailRule>& failRules, const std::vector<SimDropRule>& dropRules);

  // Counts one call with every rule it matches. When a rule hits, the status
  // the call answers with, doing nothing else: 0 for a write lost silently.
  // Nothing when the call goes ahead.
  std::optional<std::uint32_t> OnCall(const FaultCall& call);
  std::optional<std::uint32_t> OnCall(const std::string& operation) {
    return OnCall(FaultCall{operation, {}, {}, 0, 0});
  }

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
