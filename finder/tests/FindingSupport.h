// Runs the analysis over a synthetic sensor's frames, as the command does.
#pragma once

#include <vector>

#include "finder/FrameAnalysis.h"
#include "finder/tests/SyntheticSensor.h"

struct Analysed {
  bool ok = false;
  std::string error;
  AnalysisReport report;
};

Analysed AnalyzeSensor(const SyntheticSensor& sensor, int darkFrames, int flatFrames, double sigma = 6.0);

// A default small sensor (64 x 48) with the given seed.
SensorModel SmallSensor(std::uint64_t seed);
