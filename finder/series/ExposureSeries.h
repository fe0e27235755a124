// Dark frames at several exposures: what a run was told of them and what it
// measured, predicted and judged from them; filled by the analysis, read by
// the summary and the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "defects/DefectTable.h"

// Dark current doubles for every this many degrees C unless told otherwise.
constexpr double DEFAULT_DOUBLING_C = 7.0;
// The curve and --use-exposure reach to this multiple of the longest exposure.
constexpr double PREDICTION_REACH = 100.0;

// The conditions the table is to hold at.
struct UseConditions {
  double exposure = 0;  // s; 0: the longest exposure given
  bool temperatureGiven = false;
  double framesTemperature = 0, useTemperature = 0;  // C
  double doubling = DEFAULT_DOUBLING_C;
  // The factor on dark current from the frames' temperature to that of use.
  double TemperatureFactor() const;
};

struct DarkGroupFigures {
  double exposure = 0;  // s, as stated
  std::size_t frames = 0;
  double level = 0;     // a typical pixel's dark signal, DN
  double temporal = 0;  // a typical pixel's temporal spread in one frame, DN
  bool told = false;    // off the line the other groups make: left out of the fit
};

// A point of the curve: the entries (and their units) a table needs at an exposure of use.
struct ExposurePoint {
  double exposure = 0;
  std::uint64_t entries = 0;
  std::uint64_t units = 0;
};

struct ExposureReport {
  std::vector<DarkGroupFigures> groups;  // by exposure
  UseConditions use;
  double useExposure = 0;            // s, the exposure judged at
  double rate = 0;                   // a typical pixel's dark current, DN a second at the frames' temperature
  double temporalAtUse = 0;          // a typical pixel's temporal spread predicted at use, DN a frame
  double predictionSpread = 0;       // the prediction's own uncertainty at use, DN
  double ordinarySpread = 0;         // ordinary pixels' spread in the longest group's mean, DN
  double trustedTo = 0;              // s: beyond, the prediction's uncertainty passes ordinarySpread
  std::vector<ExposurePoint> curve;  // from the shortest exposure to PREDICTION_REACH x the longest
  std::uint64_t baseUnits = 0;       // the curve's units that do not come from the dark frames
  // Pixels the prediction judged, and those any other judgement (the longest
  // exposure's own, the flats, noise, stuck values) found; sorted indices.
  std::vector<std::uint32_t> predicted, otherwise;
  std::size_t predictionOnlyEntries = 0;  // counted once the table is planned
  std::optional<double> longestCovered;   // s, when a budget is known
  bool coveredBeyondCurve = false;        // the budget covers the whole curve
};

// The entries with a pixel the prediction judged and none that anything else found.
std::size_t CountPredictionOnly(const ExposureReport& report, const std::vector<DefectEntry>& entries,
                                std::uint32_t width);

// Whether the entry holds a pixel the prediction judged.
bool HoldsPredicted(const ExposureReport& report, const DefectEntry& entry, std::uint32_t width);
