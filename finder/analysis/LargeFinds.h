// What a camera cannot mend. It fills a masked pixel from the good pixels
// around it; beyond a 5 x 5 cluster the centre is more than 3 pixels from
// any of them and the fill invents the picture instead of mending it. So a
// find larger than that is no entry (a pair of neighbouring lines, whose
// every pixel touches good ones across it, stays one):
// - a band of whole rows (columns) of the image is judged row by row against the rows
//   beyond the band: a row a section border lifts raises its neighbours'
//   local backgrounds, which makes them look low, so only the rows that stand
//   out by themselves are entries, each one row high, the others nothing; a
//   band at the sensor's edge is the light's fall-off, a region;
// - any other cluster beyond 5 x 5 (fall-off, shading, a damaged area) is a
//   region, told and never masked.
#pragma once

#include <cstdint>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/analysis/Detections.h"
#include "finder/analysis/NoiseFigures.h"

constexpr std::int32_t MAX_CLUSTER_SIDE = 5;

// The images a band's lines are judged in: each one's line means and spreads.
struct LineProfiles {
  std::vector<const ImageNoise*> images;
  double sigma = 6;
};

// Moves finds larger than a camera mends out of finds into regions, and
// puts the rows (columns) of bands across the whole image that stand out in
// their place; finds stay in key order. image: the sensor's part that takes
// light (all of it, or what a border of optical black leaves).
void SettleLargeFinds(std::vector<FoundDefect>& finds, const DefectEntry& image, const LineProfiles& profiles,
                      std::vector<DefectEntry>& regions);
