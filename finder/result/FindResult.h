// One find run's result: what the analysis measured, decided and found, and
// the table planned from it. The analysis and the planning fill it; the
// table's text, the summary, the map and the report only read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/analysis/DarkBorder.h"
#include "finder/analysis/Detections.h"
#include "finder/analysis/DustShadow.h"
#include "finder/analysis/NoiseFigures.h"
#include "finder/result/VerifyResult.h"
#include "finder/series/ApertureDust.h"
#include "finder/series/ExposureSeries.h"

// Whether each colour of a colour filter was judged on its own, and why.
struct ColourDecision {
  bool perColour = false;
  std::string pattern = "none";       // "RGGB", or "RGGB or BGGR" when the flats cannot tell them apart
  std::string source;                 // "--cfa", the pixel format's name, or empty when decided from the flats
  bool measured = false;              // the flats' phases were compared
  double phaseLevels[PHASES] = {};    // each phase's median response, of the brightest's
  double phaseResponse[PHASES] = {};  // each phase's median response in DN
  double phaseNoise = 0;              // the levels' own uncertainty, of the brightest's
  bool phasesDiffer = false;          // as a colour sensor's do, whatever was stated
};

// What the frames showed; filled by RunAnalysis.
struct AnalysisReport {
  std::uint32_t width = 0, height = 0, maxValue = 0;
  std::size_t darkFrames = 0, flatFrames = 0;
  double sigma = 0;
  TemporalNoise temporal;
  ImageNoise dark;
  std::optional<ImageNoise> flat;
  double flatLevel = 0;  // median response
  bool stuckMeasured = false;
  ColourDecision colour;
  std::vector<DustShadow> shadows;         // divided out of the flats: no entries
  std::vector<ApertureShadows> apertures;  // each aperture's own, when flats at two or more are given
  std::vector<CertainDust> certainDust;    // shadows that moved or changed size between apertures
  std::vector<FoundDefect> finds;          // in key order
  std::vector<DefectEntry> regions;        // larger than a camera mends: told, no entries
  DarkBorder border;                       // optical black or overscan, from the flats: no entries
  std::optional<ExposureReport> exposure;  // dark frames at two exposures or more
};

struct DroppedFind {
  FoundDefect find;
  const char* reason = "";
};

// From the finds and the kept entries to the table; filled by PlanTable.
struct FindPlan {
  DefectTable table;  // the kept entries and the finds added
  std::vector<FoundDefect> added;
  std::vector<FoundDefect> covered;  // inside a kept entry
  std::vector<DroppedFind> dropped;
  std::uint64_t keptUnits = 0;
  std::uint64_t addedUnits = 0;
  std::optional<std::uint64_t> budget;  // units, when the capacity is known
};

struct FindResult {
  AnalysisReport analysis;
  FindPlan plan;
  std::string keepName;  // where the kept entries came from; empty when none were given
  // A verify run's comparison with the camera's table, in place of a plan.
  std::optional<VerifyOutcome> verify;
};
