// The entries a table needs at each exposure of use, from each pixel's
// offset and dark current as residuals against their local backgrounds:
// at exposure T a pixel stands out by offset + T x rate (T scaled by the
// temperature), judged by the threshold rule of the dark mean (K spreads of
// the residuals, sampled, and never below the floor). Each group of
// touching pixels beyond is one entry; it is counted at a pixel entry's
// cost, which the few clusters of the dark current hardly change. With the
// prediction's uncertainty the threshold holds it as the table's does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "finder/series/ExposureSeries.h"

struct DarkResiduals {
  const std::vector<float>* offset = nullptr;  // DN
  const std::vector<float>* rate = nullptr;    // DN a second at the frames' temperature
  std::uint32_t width = 0, height = 0;
  double sigma = 0, floor = 0;
  // The prediction's own variance at an exposure (DN^2), which the table's
  // threshold allows for in every pixel; none when empty.
  std::function<double(double)> uncertainty;
};

// Entries needed at the longest of these exposures of the frames'
// conditions: a pixel beyond at any of them stays beyond, as its dark
// signal only grows (the curve's rule, judged pixel by pixel).
std::uint64_t DarkEntriesAt(const DarkResiduals& residuals, const std::vector<double>& exposures);

// Pixels beyond the threshold at this exposure, sorted.
std::vector<std::uint32_t> DarkPixelsAt(const DarkResiduals& residuals, double exposure);

// report.curve's entries, from the shortest group's exposure to
// PREDICTION_REACH x the longest, on a logarithmic scale, in exposures of use.
void MeasureExposureCurve(const DarkResiduals& residuals, ExposureReport& report);

// The curve's units with baseUnits (the entries that do not come from the
// dark frames, and the kept ones), and with a budget the longest exposure
// whose table fits it, between the curve's points on the logarithmic scale.
void CoverBudget(std::uint64_t baseUnits, std::optional<std::uint64_t> budget, ExposureReport& report);
