// Dust told for certain by flats at two apertures or more. Stopping down
// makes a shadow of dust on the window smaller and sharper, and moves it as
// the light's cone narrows; a pixel's own fault stays where and what it is.
// A shadow found in both series that moves or changes size between them is
// therefore dust for certain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finder/analysis/DustShadow.h"
#include "finder/frames/FNumber.h"

// The shadows found in the flats of one aperture on their own.
struct ApertureShadows {
  double fNumber = 0;
  std::vector<DustShadow> shadows;
};

// One shadow seen at two apertures, in the wider one's (lower f-number's)
// series first.
struct CertainDust {
  DustShadow wide, narrow;
  double wideF = 0, narrowF = 0;
};

// The shadows of series sorted by aperture, each matched to the nearest
// one of the next narrower series that it overlaps; those that moved or
// changed size between them.
std::vector<CertainDust> CompareApertures(const std::vector<ApertureShadows>& series);
