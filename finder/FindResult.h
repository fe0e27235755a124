// One find run's result: what the analysis measured, decided and found, and
// the table planned from it. The analysis and the planning fill it; the
// writers (the summary, the map) only read it, each on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/Finds.h"
#include "finder/NoiseFigures.h"

// What the frames showed; filled by FrameAnalysis.
struct AnalysisReport {
  std::uint32_t width = 0, height = 0, maxValue = 0;
  std::size_t darkFrames = 0, flatFrames = 0;
  double sigma = 0;
  TemporalNoise temporal;
  ImageNoise dark;
  std::optional<ImageNoise> flat;
  double flatLevel = 0;  // median response
  bool stuckMeasured = false;
  std::vector<Find> finds;  // in key order
};

struct DroppedFind {
  Find find;
  const char* reason = "";
};

// From the finds and the kept entries to the table; filled by PlanTable.
struct FindPlan {
  DefectTable table;  // the kept entries and the finds added
  std::vector<Find> added;
  std::vector<Find> covered;  // inside a kept entry
  std::vector<DroppedFind> dropped;
  std::uint64_t keptUnits = 0;
  std::uint64_t addedUnits = 0;
  std::optional<std::uint64_t> budget;  // units, when the capacity is known
};

struct FindResult {
  AnalysisReport analysis;
  FindPlan plan;
  std::string keepName;  // where the kept entries came from; empty when none were given
};
