// Finds the defects of one mean image: the dark frames' mean (hot and dead
// pixels) or the flat response (dark/dead and bright pixels), and lines in
// both. The image is first divided by (flat) or relieved of (dark) a smooth
// surface, then each pixel is compared with its local background, leaving
// out of backgrounds what stands out; the spread is the median-based spread
// of those residuals, so a few defects and a fall-off of the light do not
// move it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/analysis/ColourPhases.h"
#include "finder/analysis/Detections.h"
#include "finder/analysis/Distributions.h"
#include "finder/analysis/DustShadowRemoval.h"
#include "finder/analysis/FrameStacks.h"
#include "finder/analysis/LineFinder.h"
#include "finder/analysis/NoiseFigures.h"
#include "finder/analysis/PixelMarks.h"

enum class ImageKind { Dark, Flat };

// Noisy pixels, whose mean wanders more than the rest: their variance in
// the image is variance x scale, and they stand out only beyond that.
struct UncertainPixels {
  const std::vector<PixelVariance>* pixels = nullptr;  // in index order
  double scale = 0;
  // The variance of a pixel not in the list: 0, or for a prediction far
  // beyond its frames the typical one's excess, so that every threshold grows
  // with the prediction's own uncertainty, whose tails are wider than the
  // residuals' spread shows.
  double ordinaryVariance = 0;
  double phaseScale[PHASES] = {1, 1, 1, 1};  // on scale, by the pixel's phase
};

struct ImageOptions {
  // Each 2 x 2 phase (a colour under a colour filter) flattened, given its
  // local backgrounds and its spread on its own; residuals are then put in
  // the least noisy phase's spreads, so that lines and clusters are still
  // found in the full grid.
  bool perColour = false;
  std::vector<DustShadow>* shadows = nullptr;  // flat: dust shadows found and divided out
  // Dark: one frame, which cannot tell a pixel that flips between levels
  // from a hot one; its high tail is judged against its low tail.
  bool judgeTails = false;
};

// The image is consumed (left holding the residuals). False when the pixel
// detections would pass maxPixels: frames that are not dark or flat frames.
bool AnalyzeImage(std::vector<float>& image, std::uint32_t width, std::uint32_t height, ImageKind kind, double sigma,
                  double floor, const UncertainPixels& uncertain, std::size_t maxPixels, PixelMarks& marks,
                  std::vector<PixelDetection>& pixels, std::vector<LineDetection>& lines, ImageNoise& noise,
                  const ImageOptions& options = {});

// The residuals AnalyzeImage leaves in a dark image (not per colour), with
// nothing judged. Of the marks only MASKED (and its rough guess) is used,
// written afresh before it is read, so any run's marks can lend it; their
// other flags are left as they are.
void DarkImageResiduals(std::vector<float>& image, std::uint32_t width, std::uint32_t height, double sigma,
                        double floor, PixelMarks& marks);

// The dust shadows of a flat response alone (each 2 x 2 phase flattened on
// its own, which a monochrome sensor's phases allow too); the response is
// consumed.
std::vector<DustShadow> FindDustShadows(std::vector<float>& response, std::uint32_t width, std::uint32_t height);
