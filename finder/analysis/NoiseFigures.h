// The noise a run measured and the thresholds it set from it: filled by the
// stages of the analysis, read by the writers.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/analysis/ColourPhases.h"
#include "finder/analysis/Detections.h"
#include "finder/analysis/Distributions.h"

struct TemporalNoise {
  bool measured = false;  // needs two dark frames or more
  double typical = 0;     // a typical pixel's temporal spread in one frame
  double threshold = 0;   // the spread above which a pixel is noisy, among pixels of typical noise
  // Each pixel is judged against the ordinary pixels around it: where they
  // are noisier (a glow's shot noise), its threshold is higher, up to this.
  double highestThreshold = 0;
  ValueHistogram spreads;    // every pixel's temporal spread in one frame
  std::uint64_t beyond = 0;  // pixels above their threshold

  // Whether thresholds somewhere are high enough to be told beside the typical one: beyond
  // what a block's sampling gives with few frames.
  bool RisesLocally() const { return highestThreshold > 1.5 * threshold; }
};

struct LineSpreads {
  double columns = 0;  // spread of a whole column's mean, in the residual's units
  double rows = 0;
};

struct ImageNoise {
  double spread = 0;  // robust spread of the residuals (dark: frame units; flat: fraction of response)
  bool perColour = false;
  double phaseSpreads[PHASES] = {};  // each phase's own spread, when judged per colour
  double floor = 0;                  // the absolute floor of the threshold
  double threshold = 0;              // max(K x spread, floor)
  LineSpreads lines;
  DeviationDistribution deviations;       // of the residuals, in units of spread
  LineMeans means;                        // of the image less its smooth surface
  std::vector<LineDetection> foundLines;  // in this image: the report marks them on its means
  // A dark's pixels beyond the threshold above and below; when the low tail
  // is as heavy as the high one the frames cannot tell hot pixels from
  // noise, and neither tail gave entries.
  std::size_t tailHigh = 0, tailLow = 0;
  bool tailsAreNoise = false;
};
