// Runs the analysis over a synthetic sensor's frames, as the command does.
#pragma once

#include <optional>
#include <vector>

#include "finder/RunAnalysis.h"
#include "finder/tests/SyntheticSensor.h"

struct Analysed {
  bool ok = false;
  std::string error;
  AnalysisReport report;
};

// stated: a colour filter given as --cfa gives it; else the flats decide.
Analysed AnalyzeSensor(const SyntheticSensor& sensor, int darkFrames, int flatFrames, double sigma = 6.0,
                       std::optional<ColourFilter> stated = std::nullopt);

// A default small sensor (64 x 48) with the given seed.
SensorModel SmallSensor(std::uint64_t seed);
