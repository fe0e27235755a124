/*
 * Prices the model's true defects at an exposure and narrows the exposure until they just fit the
 * budget.
 */
#include "finder/tests/SensorTruth.h"

#include <cmath>

#include "defects/DefectTable.h"

double TruthLongestExposure(const SimSensor& sensor, std::uint64_t units, std::uint32_t frames) {
  const auto need = [&](double t) {
    std::uint64_t u = 0;
    for (const auto& keyed : sensor.TruthAt(t, frames)) u += CapacityCost(keyed.second.width, keyed.second.height);
    return u;
  };
  double low = 0.1, high = 100.0;
  if (need(high) <= units) return high;
  for (int i = 0; i < 60; ++i) {
    // The geometric mean halves the span in logarithm: first sqrt(0.1 x 100), about 3.16 s.
    const double middle = std::sqrt(low * high);
    (need(middle) <= units ? low : high) = middle;
  }
  return low;
}
