/*
 * Predicts how many table entries the dark defects take at a given exposure, and the longest
 * exposure a budget covers. A pixel's residual is modelled as its offset plus the exposure times
 * its rate, and it counts when that passes a threshold measured afresh for the exposure.
 * MeasureExposureCurve fills the report's curve with these counts; CoverBudget reads that curve,
 * so it has to come second.
 */
#include "finder/ExposureCurve.h"

#include <algorithm>
#include <cmath>

#include "defects/DefectTable.h"
#include "finder/RobustStats.h"

namespace {

constexpr std::size_t CURVE_POINTS = 81;
constexpr std::size_t SAMPLE_SIZE = 1u << 16;

// The spread comes from every stride-th pixel rather than all of them, and r.floor holds the
// threshold up where that spread is very small.
double ThresholdAt(const DarkResiduals& r, double exposure) {
  const std::vector<float>& o = *r.offset;
  const std::vector<float>& k = *r.rate;
  std::vector<float> sample;
  const std::size_t stride = SampleStride(o.size(), r.width, SAMPLE_SIZE);
  for (std::size_t i = 0; i < o.size(); i += stride) sample.push_back(static_cast<float>(o[i] + exposure * k[i]));
  return std::max(r.sigma * RobustSpread(sample), r.floor);
}

// Calls beyond(index, startsEntry) for each pixel beyond the threshold; an
// entry starts where none of the pixels before it that touch it is beyond.
template <typename Beyond>
void ForEachBeyond(const DarkResiduals& r, double exposure, Beyond beyond) {
  const double threshold = ThresholdAt(r, exposure);
  const std::vector<float>& o = *r.offset;
  const std::vector<float>& k = *r.rate;
  // Pixel x is kept at x + 1, which leaves a zero cell at both ends: the first and last columns
  // need no bounds check for their neighbours.
  std::vector<std::uint8_t> previous(r.width + 2, 0), current(r.width + 2, 0);
  for (std::uint32_t y = 0; y < r.height; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * r.width;
    for (std::uint32_t x = 0; x < r.width; ++x) {
      const double value = o[base + x] + exposure * k[base + x];
      const bool out = std::fabs(value) > threshold;
      current[x + 1] = out;
      if (!out) continue;
      // Left, upper left, above and upper right are the neighbours already visited. Arms that meet
      // only further down each start an entry, so a U shape counts as two.
      const bool joins = current[x] || previous[x] || previous[x + 1] || previous[x + 2];
      beyond(base + x, !joins);
    }
    std::swap(previous, current);
    std::fill(current.begin(), current.end(), 0);
  }
}

}  // namespace

std::uint64_t DarkEntriesAt(const DarkResiduals& residuals, double exposure) {
  std::uint64_t entries = 0;
  ForEachBeyond(residuals, exposure, [&](std::size_t, bool starts) { entries += starts; });
  return entries;
}

std::vector<std::uint32_t> DarkPixelsAt(const DarkResiduals& residuals, double exposure) {
  std::vector<std::uint32_t> pixels;
  ForEachBeyond(residuals, exposure,
                [&](std::size_t index, bool) { pixels.push_back(static_cast<std::uint32_t>(index)); });
  return pixels;
}

void MeasureExposureCurve(const DarkResiduals& residuals, ExposureReport& report) {
  const double factor = report.use.TemperatureFactor();
  // The groups must not be empty, must run from shortest to longest, and the shortest exposure
  // must be above zero, as it is divided by.
  const double shortest = report.groups.front().exposure;
  const double longest = report.groups.back().exposure * PREDICTION_REACH;
  // Equal ratios between points: 81 points make 80 steps, so a range of 1 to 16 would use a step
  // of about 1.035.
  const double step = std::pow(longest / shortest, 1.0 / (CURVE_POINTS - 1));
  report.curve.clear();
  for (std::size_t i = 0; i < CURVE_POINTS; ++i) {
    ExposurePoint p;
    p.exposure = shortest * std::pow(step, static_cast<double>(i));
    // The factor scales only the exposure given to the model; the point keeps the exposure as the
    // user would set it.
    p.entries = DarkEntriesAt(residuals, p.exposure * factor);
    report.curve.push_back(p);
  }
}

void CoverBudget(std::uint64_t baseUnits, std::optional<std::uint64_t> budget, ExposureReport& report) {
  report.baseUnits = baseUnits;
  for (ExposurePoint& p : report.curve) p.units = baseUnits + p.entries * PIXEL_ENTRY_UNITS;
  report.longestCovered.reset();
  report.coveredBeyondCurve = false;
  if (!budget || report.curve.empty()) return;
  std::size_t over = 0;
  while (over < report.curve.size() && report.curve[over].units <= *budget) ++over;
  if (over == 0) return;  // not even the shortest exposure fits
  // The whole curve fits, so its end is reported and the flag tells that the true limit lies
  // further on.
  if (over == report.curve.size()) {
    report.longestCovered = report.curve.back().exposure;
    report.coveredBeyondCurve = true;
    return;
  }
  // Where the units cross the budget, on the logarithmic scale of both.
  const ExposurePoint& a = report.curve[over - 1];
  const ExposurePoint& b = report.curve[over];
  // The floor of 1 keeps the logarithm finite when there are no units. b is over the budget, so it
  // has at least one.
  const double ua = std::log(std::max<double>(a.units, 1)), ub = std::log(static_cast<double>(b.units));
  const double ut = std::log(std::max<double>(static_cast<double>(*budget), 1));
  // With 100 units at exposure 1, 400 at exposure 4 and a budget of 200, f is 0.5 and the result
  // is 1 x 4^0.5 = 2.
  const double f = ub > ua ? std::clamp((ut - ua) / (ub - ua), 0.0, 1.0) : 0.0;
  report.longestCovered = a.exposure * std::pow(b.exposure / a.exposure, f);
}
