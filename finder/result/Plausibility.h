// Whether a run's finds are what a sensor plausibly has. A wrong colour
// filter, too little light, or dark and flat frames mixed up make a finder
// mark noise, shading or whole colours: far more pixels than a sensor has
// bad, or mostly lines. Such a table is told, never handed over as if sound.
#pragma once

#include <string>
#include <vector>

#include "finder/result/FindResult.h"

// The share of the sensor's pixels in single pixels and clusters, and of the
// finds that are lines, beyond which the finds are not believed.
constexpr double IMPLAUSIBLE_PIXEL_SHARE = 0.01;
constexpr double IMPLAUSIBLE_LINE_SHARE = 0.5;
constexpr std::size_t IMPLAUSIBLE_MIN_LINES = 16;  // fewer is a bad sensor, not a wrong run

// One line ("the finds are implausible: ...") with what to check; empty when plausible.
std::string ImplausibleFindsText(const FindResult& result);

// One line when the budget dropped most of the finds; empty otherwise.
// Often true of a real sensor: told, not refused.
std::string BudgetDroppedMostText(const FindPlan& plan);

// A typical pixel's dark current that fills the full scale in less than
// this is no sensor's: a warm uncooled one takes tens of seconds or more.
constexpr double IMPOSSIBLE_DARK_SECONDS = 2.0;

// One line when an exposure series' fitted dark current is beyond what a
// sensor can do (the exposures stated far off); empty otherwise.
std::string ImpossibleDarkCurrentText(const AnalysisReport& report);

// Every warning of the run, one line each, for the summary and the report:
// a stated colour filter the flats do not show, implausible finds, a budget
// that dropped most of them, a dark current no sensor has.
std::vector<std::string> FindWarnings(const FindResult& result);
