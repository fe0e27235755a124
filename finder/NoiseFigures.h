// The noise a run measured and the thresholds it set from it: filled by the
// stages of the analysis, read by the writers.
#pragma once

#include "finder/ColourPhases.h"

struct TemporalNoise {
  bool measured = false;  // needs two dark frames or more
  double typical = 0;     // a typical pixel's temporal spread in one frame
  double threshold = 0;   // the spread above which a pixel is noisy
};

struct LineSpreads {
  double columns = 0;  // spread of a whole column's mean, in the residual's units
  double rows = 0;
};

struct ImageNoise {
  double spread = 0;     // robust spread of the residuals (dark: frame units; flat: fraction of response)
  bool perColour = false;
  double phaseSpreads[PHASES] = {};  // each phase's own spread, when judged per colour
  double floor = 0;      // the absolute floor of the threshold
  double threshold = 0;  // max(K x spread, floor)
  LineSpreads lines;
};
