// Maps data values to picture coordinates along one axis, linear or
// logarithmic, and chooses the values that get a tick.
#pragma once

#include <vector>

class Scale {
 public:
  // lo..hi widened to whole multiples of a 1, 2 or 5 step giving about
  // `ticks` ticks; an empty range is widened around its value.
  static Scale Linear(double lo, double hi, double from, double to, int ticks = 6);
  // Exactly lo..hi (an axis that ends where its data ends): ticks at both
  // ends and at the 1, 2 or 5 steps between that are not too near an end.
  static Scale Exact(double lo, double hi, double from, double to, int ticks = 6);
  // Counts on a logarithmic axis: from one half (so that a count of 1
  // still shows) to the power of ten at or above hi, a tick at each power.
  static Scale Counts(double hi, double from, double to);
  // Positive values on a logarithmic axis: from the power of ten at or below
  // lo to the one at or above hi, a tick at each power.
  static Scale Powers(double lo, double hi, double from, double to);

  double operator()(double value) const;  // clamped to the axis
  double Low() const { return lo_; }
  double High() const { return hi_; }
  const std::vector<double>& Ticks() const { return ticks_; }

 private:
  Scale(double lo, double hi, double from, double to, bool logarithmic)
      : lo_(lo), hi_(hi), from_(from), to_(to), log_(logarithmic) {}
  double lo_, hi_, from_, to_;
  bool log_;
  std::vector<double> ticks_;
};
