#include "finder/series/ExposureCurve.h"

#include <algorithm>
#include <cmath>

#include "defects/DefectTable.h"
#include "finder/analysis/RobustStats.h"

namespace {

constexpr std::size_t CURVE_POINTS = 81;
constexpr std::size_t SAMPLE_SIZE = 1u << 16;

double ThresholdAt(const DarkResiduals& r, double exposure) {
  const std::vector<float>& o = *r.offset;
  const std::vector<float>& k = *r.rate;
  std::vector<float> sample;
  const std::size_t stride = SampleStride(o.size(), r.width, SAMPLE_SIZE);
  for (std::size_t i = 0; i < o.size(); i += stride) sample.push_back(static_cast<float>(o[i] + exposure * k[i]));
  const double spread = RobustSpread(sample);
  const double own = r.uncertainty ? std::max(0.0, r.uncertainty(exposure)) : 0.0;
  return std::max(r.sigma * std::sqrt(spread * spread + own), r.floor);
}

// Calls beyond(index, startsEntry) for each pixel beyond the threshold at
// any of the exposures; an entry starts where none of the pixels before it
// that touch it is beyond.
template <typename Beyond>
void ForEachBeyond(const DarkResiduals& r, const std::vector<double>& exposures, Beyond beyond) {
  std::vector<double> thresholds;
  for (const double t : exposures) thresholds.push_back(ThresholdAt(r, t));
  const std::vector<float>& o = *r.offset;
  const std::vector<float>& k = *r.rate;
  std::vector<std::uint8_t> previous(r.width + 2, 0), current(r.width + 2, 0);
  for (std::uint32_t y = 0; y < r.height; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * r.width;
    for (std::uint32_t x = 0; x < r.width; ++x) {
      bool out = false;
      for (std::size_t e = 0; e < exposures.size() && !out; ++e)
        out = std::fabs(o[base + x] + exposures[e] * k[base + x]) > thresholds[e];
      current[x + 1] = out;
      if (!out) continue;
      const bool joins = current[x] || previous[x] || previous[x + 1] || previous[x + 2];
      beyond(base + x, !joins);
    }
    std::swap(previous, current);
    std::fill(current.begin(), current.end(), 0);
  }
}

}  // namespace

std::uint64_t DarkEntriesAt(const DarkResiduals& residuals, const std::vector<double>& exposures) {
  std::uint64_t entries = 0;
  ForEachBeyond(residuals, exposures, [&](std::size_t, bool starts) { entries += starts; });
  return entries;
}

std::vector<std::uint32_t> DarkPixelsAt(const DarkResiduals& residuals, double exposure) {
  std::vector<std::uint32_t> pixels;
  ForEachBeyond(residuals, std::vector<double>{exposure},
                [&](std::size_t index, bool) { pixels.push_back(static_cast<std::uint32_t>(index)); });
  return pixels;
}

namespace {

// A pixel is beyond at exposure T when |offset + T rate| passes the
// threshold there; |offset| + T |rate| bounds that. Over the curve's
// points, the pixels whose bound stays within every point's threshold are
// never beyond: with a = |offset| and b = |rate|, those with
// a <= min over the points of (threshold - T b), a concave and decreasing
// function of b whose pieces are found once. Only the few others are judged
// point by point, exactly as ForEachBeyond judges them.
class QuietBound {
 public:
  QuietBound(const std::vector<double>& exposures, const std::vector<double>& thresholds) {
    // The lines threshold - T b by falling slope (rising T); the lower
    // envelope keeps those that are least somewhere for b >= 0.
    std::vector<std::size_t> order(exposures.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
      return exposures[x] != exposures[y] ? exposures[x] < exposures[y] : thresholds[x] < thresholds[y];
    });
    for (const std::size_t i : order) {
      const Line line{thresholds[i], exposures[i]};
      if (!lines_.empty() && lines_.back().slope == line.slope) continue;  // the lower one came first
      // A line that begins lower at 0 than one of a gentler slope is least from 0 on.
      while (!lines_.empty() && line.level <= lines_.back().level) {
        lines_.pop_back();
        if (!from_.empty()) from_.pop_back();
      }
      while (lines_.size() >= 2 && Crossing(lines_[lines_.size() - 2], line) <= from_.back()) {
        lines_.pop_back();
        from_.pop_back();
      }
      if (!lines_.empty()) from_.push_back(Crossing(lines_.back(), line));
      lines_.push_back(line);
    }
  }

  // Whether |offset + T rate| stays within the threshold at every point,
  // with a margin for rounding.
  bool Quiet(double a, double b) const {
    const std::size_t piece = static_cast<std::size_t>(std::upper_bound(from_.begin(), from_.end(), b) - from_.begin());
    const double least = lines_[piece].level - lines_[piece].slope * b;
    return a + 1e-6 * (1 + a + lines_[piece].slope * b) <= least;
  }

 private:
  struct Line {
    double level, slope;  // the threshold and the exposure
  };
  static double Crossing(const Line& gentle, const Line& steep) {
    return (gentle.level - steep.level) / (gentle.slope - steep.slope);
  }
  std::vector<Line> lines_;   // the envelope's pieces, by b
  std::vector<double> from_;  // where each piece after the first begins
};

}  // namespace

void MeasureExposureCurve(const DarkResiduals& residuals, ExposureReport& report) {
  const double factor = report.use.TemperatureFactor();
  const double shortest = report.groups.front().exposure;
  const double longest = report.groups.back().exposure * PREDICTION_REACH;
  const double step = std::pow(longest / shortest, 1.0 / (CURVE_POINTS - 1));
  report.curve.clear();
  std::vector<double> at, thresholds;  // each point's exposure at the frames' conditions, and its threshold
  for (std::size_t i = 0; i < CURVE_POINTS; ++i) {
    ExposurePoint p;
    p.exposure = shortest * std::pow(step, static_cast<double>(i));
    at.push_back(p.exposure * factor);
    thresholds.push_back(ThresholdAt(residuals, at.back()));
    report.curve.push_back(p);
  }
  // The pixels that may be beyond at some point, in index order.
  const std::vector<float>& o = *residuals.offset;
  const std::vector<float>& k = *residuals.rate;
  const QuietBound bound(at, thresholds);
  std::vector<std::uint32_t> candidates;
  for (std::size_t i = 0; i < o.size(); ++i) {
    if (!bound.Quiet(std::fabs(static_cast<double>(o[i])), std::fabs(static_cast<double>(k[i]))))
      candidates.push_back(static_cast<std::uint32_t>(i));
  }
  // At each point, an entry starts at a pixel beyond none of whose
  // neighbours before it (left, and the three above) is beyond. A pixel
  // beyond at a shorter exposure stays so: its dark signal only grows, and
  // the threshold rises at longer exposures only with the prediction's own
  // uncertainty, so a table for a longer exposure never needs fewer entries.
  const std::uint32_t width = residuals.width;
  std::vector<std::uint32_t> beyond;
  std::vector<std::uint8_t> was(candidates.size(), 0);
  for (std::size_t j = 0; j < CURVE_POINTS; ++j) {
    beyond.clear();
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const std::uint32_t i = candidates[c];
      was[c] = was[c] || std::fabs(o[i] + at[j] * k[i]) > thresholds[j];
      if (was[c]) beyond.push_back(i);
    }
    const auto holds = [&](std::uint32_t index) { return std::binary_search(beyond.begin(), beyond.end(), index); };
    std::uint64_t entries = 0;
    for (const std::uint32_t i : beyond) {
      const std::uint32_t x = i % width;
      const bool above = i >= width;
      const bool joins = (x > 0 && holds(i - 1)) || (above && x > 0 && holds(i - width - 1)) ||
                         (above && holds(i - width)) || (above && x + 1 < width && holds(i - width + 1));
      entries += !joins;
    }
    report.curve[j].entries = entries;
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
  if (over == report.curve.size()) {
    report.longestCovered = report.curve.back().exposure;
    report.coveredBeyondCurve = true;
    return;
  }
  // Where the units cross the budget, on the logarithmic scale of both.
  const ExposurePoint& a = report.curve[over - 1];
  const ExposurePoint& b = report.curve[over];
  const double ua = std::log(std::max<double>(a.units, 1)), ub = std::log(static_cast<double>(b.units));
  const double ut = std::log(std::max<double>(static_cast<double>(*budget), 1));
  const double f = ub > ua ? std::clamp((ut - ua) / (ub - ua), 0.0, 1.0) : 0.0;
  report.longestCovered = a.exposure * std::pow(b.exposure / a.exposure, f);
}
