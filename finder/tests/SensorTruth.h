// What the simulated sensor's own model says, for tests and the benchmark to
// hold the finder's figures against.
#pragma once

#include <cstdint>

#include "sim/model/SimSensor.h"

// The longest exposure (0.1 s to 100 s) whose planted defects and tail pixels
// beyond 6 spreads, in a mean of `frames`, fit `units` of the budget: found by
// bisection on the model.
double TruthLongestExposure(const SimSensor& sensor, std::uint64_t units, std::uint32_t frames);
