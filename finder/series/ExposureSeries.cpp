/*
 * Scales dark current between temperatures and tells which table entries rest on the prediction.
 * Entries are judged by turning their pixels into row-major indices and searching the report's
 * lists by bisection, so those lists must be sorted.
 */
#include "finder/series/ExposureSeries.h"

#include <algorithm>
#include <cmath>

double UseConditions::TemperatureFactor() const {
  if (!temperatureGiven) return 1.0;
  // From 20 C to 34 C with a doubling of 7 the factor is 2^(14/7) = 4.
  return std::pow(2.0, (useTemperature - framesTemperature) / doubling);
}

namespace {
bool Holds(const std::vector<std::uint32_t>& sorted, std::uint32_t index) {
  return std::binary_search(sorted.begin(), sorted.end(), index);
}
}  // namespace

std::size_t CountPredictionOnly(const ExposureReport& report, const std::vector<DefectEntry>& entries,
                                std::uint32_t width) {
  std::size_t count = 0;
  for (const DefectEntry& e : entries) {
    bool predicted = false, otherwise = false;
    // A pixel found otherwise settles the entry and ends both loops; a predicted one does not,
    // since a later pixel may still rule the entry out.
    for (std::int32_t y = e.y; y < e.y + e.height && !otherwise; ++y) {
      for (std::int32_t x = e.x; x < e.x + e.width && !otherwise; ++x) {
        const std::uint32_t index = static_cast<std::uint32_t>(y) * width + static_cast<std::uint32_t>(x);
        predicted = predicted || Holds(report.predicted, index);
        otherwise = Holds(report.otherwise, index);
      }
    }
    count += predicted && !otherwise;
  }
  return count;
}

bool HoldsPredicted(const ExposureReport& report, const DefectEntry& e, std::uint32_t width) {
  for (std::int32_t y = e.y; y < e.y + e.height; ++y)
    for (std::int32_t x = e.x; x < e.x + e.width; ++x)
      if (Holds(report.predicted, static_cast<std::uint32_t>(y) * width + static_cast<std::uint32_t>(x))) return true;
  return false;
}
