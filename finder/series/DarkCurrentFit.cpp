#include "finder/series/DarkCurrentFit.h"

#include <algorithm>
#include <cmath>

#include "finder/frames/ExposureTime.h"

namespace {

// A group's typical level may be off the others' line by this much of its
// dark signal, and by this many DN, before it is told: sensors are not
// perfectly linear, and the levels are medians over many pixels.
constexpr double LEVEL_TOLERANCE = 0.15;
constexpr double LEVEL_TOLERANCE_DN = 2.0;

struct Line {
  double offset = 0, slope = 0;
};

Line FitLine(const std::vector<DarkGroupFigures>& groups, std::size_t leaveOut) {
  double n = 0, st = 0, sl = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g == leaveOut) continue;
    n += 1;
    st += groups[g].exposure;
    sl += groups[g].level;
  }
  const double tm = st / n, lm = sl / n;
  double sxx = 0, sxy = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g == leaveOut) continue;
    sxx += (groups[g].exposure - tm) * (groups[g].exposure - tm);
    sxy += (groups[g].exposure - tm) * (groups[g].level - lm);
  }
  Line line;
  line.slope = sxx > 0 ? sxy / sxx : 0;
  line.offset = lm - line.slope * tm;
  return line;
}

// The group off the line the others make, or figures.size() when none is.
// The levels fix the true exposures only up to a shift and a scale (offsets
// and rates absorb them), so with three groups any one could be the one
// off: the one whose stated exposure needs the least change to agree with
// the others is told.
std::size_t GroupOffTheLine(const std::vector<DarkGroupFigures>& figures) {
  std::size_t chosen = figures.size();
  double least = 0;
  for (std::size_t g = 0; g < figures.size(); ++g) {
    const Line line = FitLine(figures, g);
    const double expected = line.offset + line.slope * figures[g].exposure;
    const double tolerance = LEVEL_TOLERANCE * std::fabs(line.slope * figures[g].exposure) + LEVEL_TOLERANCE_DN;
    if (!(std::fabs(figures[g].level - expected) > tolerance) || !(line.slope > 0)) continue;
    const double implied = (figures[g].level - line.offset) / line.slope;
    if (!(implied > 0)) continue;
    const double change = std::fabs(std::log(implied / figures[g].exposure));
    if (chosen == figures.size() || change < least) {
      chosen = g;
      least = change;
    }
  }
  return chosen;
}

// Per pixel: rate = sum (t - tm)(m - mm) / sxx, offset = mm - rate tm, with
// each group's (t - tm) / sxx in slopeWeight. A pixel's means are all read
// before its results are written, so the results may take the means' storage.
void FitPixels(const std::vector<const float*>& means, const std::vector<double>& slopeWeight, double meanExposure,
               std::size_t count, std::vector<float>& offset, std::vector<float>& rates) {
  const double n = static_cast<double>(means.size());
  for (std::size_t i = 0; i < count; ++i) {
    double mean = 0, rate = 0;
    for (std::size_t g = 0; g < means.size(); ++g) {
      const double m = means[g][i];
      mean += m;
      rate += slopeWeight[g] * m;
    }
    mean /= n;
    rates[i] = static_cast<float>(rate);
    offset[i] = static_cast<float>(mean - rate * meanExposure);
  }
}

// A dark signal only grows with the exposure: a longer exposure's level
// below a shorter one's by more than the levels' own tolerance says the
// exposures were given to the wrong frames. Empty when none falls.
std::string FallingLevels(const std::vector<DarkGroupFigures>& figures) {
  bool falls = false;
  for (std::size_t g = 1; g < figures.size(); ++g)
    falls = falls || figures[g].level < figures[g - 1].level - LEVEL_TOLERANCE_DN;
  if (!falls) return "";
  std::string s = "the dark frames' level falls as the exposure grows (";
  for (std::size_t g = 0; g < figures.size(); ++g) {
    s += std::string(g ? "; " : "") + FormatExposureTime(figures[g].exposure) + ": level " +
         std::to_string(std::lround(figures[g].level)) + " DN, " + std::to_string(figures[g].frames) + " frames";
  }
  return s + "), but a dark signal only grows with the exposure: are the exposures given to the right frames?";
}

}  // namespace

bool DarkCurrentFit::Fit(std::vector<DarkGroupMean>& groups, std::string& error) {
  std::vector<DarkGroupFigures> figures;
  for (const DarkGroupMean& g : groups) figures.push_back(g.figures);
  if (std::string falling = FallingLevels(figures); !falling.empty()) {
    error = std::move(falling);
    return false;
  }
  // With three groups or more, a group off the line the others make is told.
  if (figures.size() >= 3) {
    const std::size_t chosen = GroupOffTheLine(figures);
    if (chosen < figures.size()) groups[chosen].figures.told = true;
  }
  used_.clear();
  std::vector<const float*> means;
  for (const DarkGroupMean& g : groups) {
    if (g.figures.told) continue;
    used_.push_back(g.figures);
    means.push_back(g.mean.data());
  }
  const std::size_t count = groups.back().mean.size();
  const double n = static_cast<double>(used_.size());
  meanExposure_ = 0;
  for (const DarkGroupFigures& g : used_) meanExposure_ += g.exposure / n;
  sxx_ = 0;
  for (const DarkGroupFigures& g : used_) sxx_ += (g.exposure - meanExposure_) * (g.exposure - meanExposure_);
  if (used_.size() < 2 || !(sxx_ > 0)) {
    error = "the dark frames need two exposures or more to tell each pixel's offset from its dark current";
    return false;
  }
  std::vector<double> slopeWeight;
  for (const DarkGroupFigures& g : used_) slopeWeight.push_back((g.exposure - meanExposure_) / sxx_);
  // The results take the place of the shorter groups' means (moving a
  // vector keeps its storage, so `means` still reads them).
  offset_ = std::move(groups[0].mean);
  if (groups.size() >= 3)
    rate_ = std::move(groups[1].mean);
  else
    rate_.assign(count, 0.0f);
  FitPixels(means, slopeWeight, meanExposure_, count, offset_, rate_);
  return true;
}

std::vector<double> DarkCurrentFit::Weights(double exposure) const {
  std::vector<double> weights;
  const double n = static_cast<double>(used_.size());
  for (const DarkGroupFigures& g : used_)
    weights.push_back(1.0 / n + (exposure - meanExposure_) * (g.exposure - meanExposure_) / sxx_);
  return weights;
}

double DarkCurrentFit::PredictionVariance(double exposure) const {
  const std::vector<double> weights = Weights(exposure);
  double variance = 0;
  for (std::size_t g = 0; g < used_.size(); ++g) {
    variance += weights[g] * weights[g] * used_[g].temporal * used_[g].temporal /
                static_cast<double>(std::max<std::size_t>(used_[g].frames, 1));
  }
  return variance;
}

double DarkCurrentFit::TemporalVarianceAt(double exposure) const {
  // Variance is linear in the dark signal, so in the exposure: the same fit on the groups' variances.
  std::vector<DarkGroupFigures> variances = used_;
  for (DarkGroupFigures& g : variances) g.level = g.temporal * g.temporal;
  const Line line = FitLine(variances, variances.size());
  return std::max(0.0, line.offset + line.slope * exposure);
}

double DarkCurrentFit::TrustedTo(double variance) const {
  const double longest = used_.back().exposure;
  if (PredictionVariance(longest) >= variance) return longest;
  double low = longest, high = longest;
  while (PredictionVariance(high) < variance && high < longest * 1e9) high *= 2;
  for (int i = 0; i < 60; ++i) {
    const double middle = std::sqrt(low * high);
    (PredictionVariance(middle) < variance ? low : high) = middle;
  }
  return low;
}
