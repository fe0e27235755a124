/*
 * Each factory settles an axis's range and ticks, and the call operator then maps values onto it.
 * The constructor is private, so a scale comes from a factory, which must leave a range that isn't
 * empty, and a positive one if logarithmic, because the mapping divides by its extent. Exact
 * borrows its step from Linear.
 */
#include "plot/Scale.h"

#include <algorithm>
#include <cmath>

namespace {

// The range must be above zero for the logarithm. For 100 and 6 ticks, rough is 16.7 and power 10,
// so the step is 20; for 47, rough is 7.8, past 5, so it is 10.
double NiceStep(double range, int ticks) {
  const double rough = range / std::max(1, ticks);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= rough) return m * power;
  }
  return 10.0 * power;
}

}  // namespace

Scale Scale::Linear(double lo, double hi, double from, double to, int ticks) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  if (lo > hi) std::swap(lo, hi);
  // Widens an empty range so the step isn't zero: 5 to 5 becomes 4.5 to 5.5, and 0 to 0 becomes -1
  // to 1.
  if (hi - lo < 1e-12 * std::max(1.0, std::fabs(lo))) {
    const double pad = std::fabs(lo) > 0 ? std::fabs(lo) * 0.1 : 1.0;
    lo -= pad;
    hi += pad;
  }
  const double step = NiceStep(hi - lo, ticks);
  // The 1e-9 keeps a bound that is already a multiple of the step from being rounded out by one
  // more step.
  Scale s(std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, from, to, false);
  // Ticks are whole multiples of the step, so rounding errors don't add up along the axis.
  const long long first = std::llround(s.lo_ / step), last = std::llround(s.hi_ / step);
  for (long long i = first; i <= last; ++i) s.ticks_.push_back(static_cast<double>(i) * step);
  return s;
}

Scale Scale::Exact(double lo, double hi, double from, double to, int ticks) {
  const Scale nice = Linear(lo, hi, from, to, ticks);
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return nice;
  Scale s(lo, hi, from, to, false);
  const double step = nice.ticks_.size() > 1 ? nice.ticks_[1] - nice.ticks_[0] : hi - lo;
  s.ticks_.push_back(lo);
  for (const double t : nice.ticks_) {
    // For 0 to 42 the step is 10 and ticks must lie within 4 to 38, so 40 goes and its label can't
    // crowd the one at 42.
    if (t >= lo + 0.4 * step && t <= hi - 0.4 * step) s.ticks_.push_back(t);
  }
  s.ticks_.push_back(hi);
  return s;
}

Scale Scale::Counts(double hi, double from, double to) {
  // The axis spans at least up to 10; a hi of 250 gives 3, so it ends at 1000.
  const int last = std::max(1, static_cast<int>(std::ceil(std::log10(std::isfinite(hi) && hi > 1 ? hi : 1) - 1e-9)));
  Scale s(0.5, std::pow(10.0, last), from, to, true);
  const int every = last > 8 ? 2 : 1;
  for (int p = 0; p <= last; p += every) s.ticks_.push_back(std::pow(10.0, p));
  return s;
}

Scale Scale::Powers(double lo, double hi, double from, double to) {
  if (!(lo > 0) || !std::isfinite(lo)) lo = 1;
  if (!(hi > lo) || !std::isfinite(hi)) hi = lo * 10;
  const int first = static_cast<int>(std::floor(std::log10(lo) + 1e-9));
  // At least one whole power apart, or the mapping would divide by zero.
  const int last = std::max(first + 1, static_cast<int>(std::ceil(std::log10(hi) - 1e-9)));
  Scale s(std::pow(10.0, first), std::pow(10.0, last), from, to, true);
  for (int p = first; p <= last; ++p) s.ticks_.push_back(std::pow(10.0, p));
  return s;
}

double Scale::operator()(double value) const {
  double t;
  if (log_) {
    // Zero and negative values have no logarithm, so they land on the low end.
    const double v = std::max(value, lo_);
    t = (std::log10(v) - std::log10(lo_)) / (std::log10(hi_) - std::log10(lo_));
  } else {
    t = (value - lo_) / (hi_ - lo_);
  }
  // Values that aren't finite land at from_, which may be greater than to_: a y axis runs from the
  // area's bottom up.
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  return from_ + t * (to_ - from_);
}
