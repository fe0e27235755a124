/*
 * Turns a dark or flat image into residuals in place and lists the pixels that stand out from
 * them. The smooth shading goes first, then a local background from which outliers are masked, and
 * the spread is measured before each use because both steps change the values. Each residual is
 * then held against a common threshold and, beyond it, against the pixel's own noise. Lines are
 * searched last, when the marks already carry the pixel defects.
 */
#include "finder/ImageAnalysis.h"

#include <algorithm>
#include <cmath>

#include "finder/LocalBackground.h"
#include "finder/RobustStats.h"
#include "finder/SmoothSurface.h"

namespace {

constexpr int BACKGROUND_RADIUS = 4;  // a 9 x 9 window
constexpr double MASK_SPREADS = 4.0;  // what is left out of backgrounds
constexpr std::size_t SAMPLE_SIZE = 1u << 18;

// Also gives each column's and row's mean of what is left.
void Flatten(std::vector<float>& image, std::uint32_t width, std::uint32_t height, ImageKind kind, LineMeans& means) {
  const SmoothSurface surface = SmoothSurface::Fit(image.data(), width, height);
  std::vector<float> smooth(width);
  std::vector<double> columns(width, 0.0);
  means.rows.assign(height, 0.0f);
  for (std::uint32_t y = 0; y < height; ++y) {
    surface.EvaluateRow(y, smooth.data());
    float* row = image.data() + static_cast<std::size_t>(y) * width;
    if (kind == ImageKind::Dark) {
      for (std::uint32_t x = 0; x < width; ++x) row[x] -= smooth[x];
    } else {
      // Relative, so that the spread of the response does not fall off with the light.
      for (std::uint32_t x = 0; x < width; ++x) row[x] = smooth[x] > 0 ? row[x] / smooth[x] - 1.0f : -1.0f;
    }
    double rowSum = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      rowSum += row[x];
      columns[x] += row[x];
    }
    means.rows[y] = static_cast<float>(rowSum / width);
  }
  means.columns.resize(width);
  for (std::uint32_t x = 0; x < width; ++x) means.columns[x] = static_cast<float>(columns[x] / height);
}

double SampledSpread(const std::vector<float>& plane, std::uint32_t width) {
  std::vector<float> sample;
  const std::size_t stride = SampleStride(plane.size(), width, SAMPLE_SIZE);
  sample.reserve(plane.size() / stride + 1);
  for (std::size_t i = 0; i < plane.size(); i += stride) sample.push_back(plane[i]);
  return RobustSpread(sample);
}

// The list must be sorted by ascending index, or the binary search misses entries. Pixels not
// listed add no variance.
double UncertainVariance(const UncertainPixels& uncertain, std::size_t index) {
  if (uncertain.pixels == nullptr) return 0;
  const auto& list = *uncertain.pixels;
  const auto it = std::lower_bound(list.begin(), list.end(), index,
                                   [](const PixelVariance& p, std::size_t i) { return p.index < i; });
  return it != list.end() && it->index == index ? it->variance * uncertain.scale : 0.0;
}

}  // namespace

bool AnalyzeImage(std::vector<float>& image, std::uint32_t width, std::uint32_t height, ImageKind kind,
                  double sigma, double floor, const UncertainPixels& uncertain, std::size_t maxPixels,
                  PixelMarks& marks, std::vector<PixelDetection>& pixels, std::vector<LineDetection>& lines,
                  ImageNoise& noise) {
  Flatten(image, width, height, kind, noise.means);
  // Dividing the floor by sigma lets one maximum serve both limits: with sigma 5, floor 12 and
  // spread 2, 12 / 5 = 2.4 wins and the threshold is 5 x 2.4 = 12.
  const double spreadFloor = floor / sigma;
  const double rough = std::max(SampledSpread(image, width), spreadFloor);
  MaskOutliers(image, width, height, marks, BACKGROUND_RADIUS, static_cast<float>(MASK_SPREADS * rough));
  SubtractLocalBackground(image, width, height, &marks, BACKGROUND_RADIUS);

  noise.floor = floor;
  noise.spread = SampledSpread(image, width);
  const double spread = std::max(noise.spread, spreadFloor);
  noise.threshold = sigma * spread;

  const FindKind above = kind == ImageKind::Dark ? FindKind::Hot : FindKind::Bright;
  const float threshold = static_cast<float>(noise.threshold);
  DeviationDistribution& d = noise.deviations;
  // A measured spread of zero cannot be the unit, as perUnit divides by it.
  d.unit = noise.spread > 0 ? noise.spread : spread;
  d.threshold = noise.threshold / d.unit;
  const double range = DeviationRange(d.threshold);
  d.histogram = ValueHistogram(-range, DEVIATION_BIN, static_cast<std::size_t>(2 * range / DEVIATION_BIN));
  const double perUnit = 1.0 / d.unit;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const float r = image[i];
    d.histogram.Add(r * perUnit);
    // Added variance only widens a pixel's limit, so one within the common threshold needs no
    // lookup.
    if (std::fabs(r) <= threshold) continue;
    ++(r > 0 ? d.beyondHigh : d.beyondLow);
    const double own = std::sqrt(spread * spread + UncertainVariance(uncertain, i));
    // With sigma 5, spread 2 and an added variance of 12, own is 4 and the limit 20: a residual of
    // 15 passes the common 10 and is counted above, but is no defect.
    if (std::fabs(r) <= sigma * own) continue;
    // The limit includes detections the caller already had in the list. On false, marks and pixels
    // stay partly filled and no lines are searched.
    if (pixels.size() >= maxPixels) return false;
    marks[i] |= mark::DEFECT;
    pixels.push_back({static_cast<std::uint32_t>(i), r > 0 ? above : FindKind::Dead,
                      static_cast<float>(std::fabs(r) / own)});
  }
  FindLines(image, width, height, spread, sigma, marks, lines, noise.lines);
  return true;
}
