// Each pixel's dark signal as offset + rate x exposure, fitted by least
// squares to the stack means of dark frames at several exposures; a group
// whose typical level is far off the line the other groups make (a wrong
// stated exposure) is told and left out, when three or more groups allow
// telling which one is off.
#pragma once

#include <string>
#include <vector>

#include "finder/series/ExposureSeries.h"

struct DarkGroupMean {
  DarkGroupFigures figures;
  std::vector<float> mean;  // the stack's mean frame
};

class DarkCurrentFit {
 public:
  // groups: two exposures or more, by exposure, each mean of the same size.
  // Marks a group told in figures and reads the means; the offsets and rates
  // take the storage of all but the last group's (left empty). False with
  // error when fewer than two distinct exposures remain.
  bool Fit(std::vector<DarkGroupMean>& groups, std::string& error);

  const std::vector<float>& Offset() const { return offset_; }
  const std::vector<float>& Rate() const { return rate_; }
  std::vector<float> TakeOffset() { return std::move(offset_); }
  std::vector<float> TakeRate() { return std::move(rate_); }

  // The weights that make the prediction at this exposure from the groups'
  // means (0 for a group left out): their squares over the frames give the
  // prediction's variance in units of a frame's temporal variance.
  std::vector<double> Weights(double exposure) const;
  // The prediction's own variance at this exposure for a typical pixel, DN^2.
  double PredictionVariance(double exposure) const;
  // A typical pixel's temporal variance in one frame at this exposure, from
  // the groups' own (it grows with the dark signal's shot noise).
  double TemporalVarianceAt(double exposure) const;
  // The longest exposure (from the longest used) whose prediction variance
  // is at most `variance`; the longest used when already beyond.
  double TrustedTo(double variance) const;

 private:
  std::vector<DarkGroupFigures> used_;
  double meanExposure_ = 0, sxx_ = 0;
  std::vector<float> offset_, rate_;
};
