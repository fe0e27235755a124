#include "finder/analysis/MeanImageAnalysis.h"

#include <algorithm>
#include <cmath>

#include "finder/analysis/LocalBackground.h"
#include "finder/analysis/RobustStats.h"
#include "finder/analysis/SmoothSurface.h"

namespace {

constexpr int BACKGROUND_RADIUS = 4;  // a 9 x 9 window
constexpr double MASK_SPREADS = 4.0;  // what is left out of backgrounds
constexpr std::size_t SAMPLE_SIZE = 1u << 18;
// A dark's defects are bright: noise is as likely below as above. When the
// pixels standing out below are at least this share of those above (and
// more than a handful), the high tail is the noise's own.
constexpr double NOISE_TAIL_SHARE = 0.5;
constexpr std::size_t NOISE_TAIL_MIN = 8;

SmoothSurface Flatten(std::vector<float>& image, std::uint32_t width, std::uint32_t height, ImageKind kind) {
  SmoothSurface surface = SmoothSurface::Fit(image.data(), width, height);
  std::vector<float> smooth(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    surface.EvaluateRow(y, smooth.data());
    float* row = image.data() + static_cast<std::size_t>(y) * width;
    if (kind == ImageKind::Dark) {
      for (std::uint32_t x = 0; x < width; ++x) row[x] -= smooth[x];
    } else {
      // Relative, so that the spread of the response does not fall off with the light.
      for (std::uint32_t x = 0; x < width; ++x) row[x] = smooth[x] > 0 ? row[x] / smooth[x] - 1.0f : -1.0f;
    }
  }
  return surface;
}

// A flat flattened by surface made a response again, and flattened by a
// surface fitted anew (once dust shadows are divided out, which bent the first).
void Reflatten(std::vector<float>& image, std::uint32_t width, std::uint32_t height, const SmoothSurface& surface) {
  std::vector<float> smooth(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    surface.EvaluateRow(y, smooth.data());
    float* row = image.data() + static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) row[x] = smooth[x] > 0 ? (row[x] + 1.0f) * smooth[x] : 0.0f;
  }
  Flatten(image, width, height, ImageKind::Flat);
}

// Each column's and row's mean of the flattened image, for the report.
void MeasureLineMeans(const std::vector<float>& image, std::uint32_t width, std::uint32_t height, LineMeans& means) {
  std::vector<double> columns(width, 0.0);
  means.rows.assign(height, 0.0f);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* row = image.data() + static_cast<std::size_t>(y) * width;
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

double UncertainVariance(const UncertainPixels& uncertain, std::size_t index) {
  if (uncertain.pixels == nullptr) return 0;
  const auto& list = *uncertain.pixels;
  const auto it = std::lower_bound(list.begin(), list.end(), index,
                                   [](const PixelVariance& p, std::size_t i) { return p.index < i; });
  return (it != list.end() && it->index == index ? it->variance : uncertain.ordinaryVariance) * uncertain.scale;
}

// Flattens each phase with a surface of its own; the surfaces, by phase.
std::vector<SmoothSurface> FlattenPhases(std::vector<float>& image, std::uint32_t width, std::uint32_t height,
                                         ImageKind kind) {
  std::vector<SmoothSurface> surfaces;
  std::vector<float> plane;
  for (int p = 0; p < PHASES; ++p) {
    const PhaseSize size = SizeOfPhase(width, height, p);
    TakePhase(image, width, height, p, plane);
    surfaces.push_back(Flatten(plane, size.width, size.height, kind));
    PutPhase(plane, width, height, p, image);
  }
  return surfaces;
}

void ReflattenPhases(std::vector<float>& image, std::uint32_t width, std::uint32_t height,
                     const std::vector<SmoothSurface>& surfaces) {
  std::vector<float> plane;
  for (int p = 0; p < PHASES; ++p) {
    const PhaseSize size = SizeOfPhase(width, height, p);
    TakePhase(image, width, height, p, plane);
    Reflatten(plane, size.width, size.height, surfaces[static_cast<std::size_t>(p)]);
    PutPhase(plane, width, height, p, image);
  }
}

// Residuals of one plane against local backgrounds that leave out what
// stands out; returns the residuals' spread.
double Residuals(std::vector<float>& plane, std::uint32_t width, std::uint32_t height, PixelMarks& marks,
                 double spreadFloor) {
  const double rough = std::max(SampledSpread(plane, width), spreadFloor);
  MaskOutliers(plane, width, height, marks, BACKGROUND_RADIUS, static_cast<float>(MASK_SPREADS * rough));
  SubtractLocalBackground(plane, width, height, &marks, BACKGROUND_RADIUS);
  return SampledSpread(plane, width);
}

// Each phase's residuals, then all put in the least noisy phase's spreads.
// factor[p] is what phase p's residuals were multiplied by.
double PhaseResiduals(std::vector<float>& image, std::uint32_t width, std::uint32_t height, PixelMarks& marks,
                      double spreadFloor, ImageNoise& noise, double factor[PHASES]) {
  std::vector<float> plane;
  PixelMarks planeMarks;
  for (int p = 0; p < PHASES; ++p) {
    const PhaseSize size = SizeOfPhase(width, height, p);
    TakePhase(image, width, height, p, plane);
    TakePhase(marks, width, height, p, planeMarks);
    noise.phaseSpreads[p] = Residuals(plane, size.width, size.height, planeMarks, spreadFloor);
    PutPhase(plane, width, height, p, image);
    PutPhase(planeMarks, width, height, p, marks);
  }
  const double reference = std::max(*std::min_element(noise.phaseSpreads, noise.phaseSpreads + PHASES), spreadFloor);
  for (int p = 0; p < PHASES; ++p) factor[p] = reference / std::max(noise.phaseSpreads[p], spreadFloor);
  for (std::uint32_t y = 0; y < height; ++y) {
    float* row = image.data() + static_cast<std::size_t>(y) * width;
    const float even = static_cast<float>(factor[PhaseOf(0, y)]), odd = static_cast<float>(factor[PhaseOf(1, y)]);
    for (std::uint32_t x = 0; x < width; ++x) row[x] *= (x % 2) ? odd : even;
  }
  return reference;
}

// The image flattened (colour by colour when perColour) and, for a flat
// asked for its shadows, the dust shadows found and divided out.
void FlattenWithoutShadows(std::vector<float>& image, std::uint32_t width, std::uint32_t height, ImageKind kind,
                           bool perColour, std::vector<DustShadow>* shadows) {
  const std::vector<SmoothSurface> surfaces = perColour
                                                  ? FlattenPhases(image, width, height, kind)
                                                  : std::vector<SmoothSurface>{Flatten(image, width, height, kind)};
  if (kind != ImageKind::Flat || !shadows) return;
  *shadows = RemoveDustShadows(image, width, height);
  if (shadows->empty()) return;
  if (perColour) {
    ReflattenPhases(image, width, height, surfaces);
  } else {
    Reflatten(image, width, height, surfaces.front());
  }
}

// Whether no pixel around i (8 neighbours) is a defect: noise flips pixels
// one by one, while a line or a cluster is no noise tail.
bool Isolated(const PixelMarks& marks, std::size_t i, std::uint32_t width, std::uint32_t height) {
  const std::int64_t x0 = static_cast<std::int64_t>(i % width), y0 = static_cast<std::int64_t>(i / width);
  for (std::int64_t y = std::max<std::int64_t>(0, y0 - 1); y <= std::min<std::int64_t>(height - 1, y0 + 1); ++y)
    for (std::int64_t x = std::max<std::int64_t>(0, x0 - 1); x <= std::min<std::int64_t>(width - 1, x0 + 1); ++x)
      if ((x != x0 || y != y0) && (marks[static_cast<std::size_t>(y * width + x)] & mark::DEFECT)) return false;
  return true;
}

// A dark's pixel detections from `first` on, judged against the dark's own
// low tail (its isolated pixels on each side): when it is as heavy as the
// high one, the frames cannot tell them from noise and they are taken back.
void JudgeDarkTails(std::vector<PixelDetection>& pixels, std::size_t first, PixelMarks& marks, std::uint32_t width,
                    std::uint32_t height, ImageNoise& noise) {
  for (std::size_t i = first; i < pixels.size(); ++i)
    if (Isolated(marks, pixels[i].index, width, height))
      ++(pixels[i].kind == FindKind::Dead ? noise.tailLow : noise.tailHigh);
  noise.tailsAreNoise = noise.tailLow >= NOISE_TAIL_MIN &&
                        static_cast<double>(noise.tailLow) >= NOISE_TAIL_SHARE * static_cast<double>(noise.tailHigh);
  if (!noise.tailsAreNoise) return;
  for (std::size_t i = first; i < pixels.size(); ++i)
    marks[pixels[i].index] &= static_cast<std::uint8_t>(~mark::DEFECT);
  pixels.resize(first);
  for (const PixelDetection& p : pixels) marks[p.index] |= mark::DEFECT;  // found before, as another kind
}

}  // namespace

bool AnalyzeImage(std::vector<float>& image, std::uint32_t width, std::uint32_t height, ImageKind kind, double sigma,
                  double floor, const UncertainPixels& uncertain, std::size_t maxPixels, PixelMarks& marks,
                  std::vector<PixelDetection>& pixels, std::vector<LineDetection>& lines, ImageNoise& noise,
                  const ImageOptions& options) {
  const bool perColour = options.perColour && width >= 2 && height >= 2;
  FlattenWithoutShadows(image, width, height, kind, perColour, options.shadows);
  MeasureLineMeans(image, width, height, noise.means);

  const double spreadFloor = floor / sigma;
  double factor[PHASES] = {1, 1, 1, 1};
  noise.floor = floor;
  noise.perColour = perColour;
  if (perColour) {
    noise.spread = PhaseResiduals(image, width, height, marks, spreadFloor, noise, factor);
  } else {
    noise.spread = Residuals(image, width, height, marks, spreadFloor);
  }
  const double spread = std::max(noise.spread, spreadFloor);
  noise.threshold = sigma * spread;

  const FindKind above = kind == ImageKind::Dark ? FindKind::Hot : FindKind::Bright;
  const std::size_t first = pixels.size();
  const float threshold = static_cast<float>(noise.threshold);
  DeviationDistribution& d = noise.deviations;
  d.unit = noise.spread > 0 ? noise.spread : spread;
  d.threshold = noise.threshold / d.unit;
  const double range = DeviationRange(d.threshold);
  d.histogram = ValueHistogram(-range, DEVIATION_BIN, static_cast<std::size_t>(2 * range / DEVIATION_BIN));
  const double perUnit = 1.0 / d.unit;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const float r = image[i];
    d.histogram.Add(r * perUnit);
    if (std::fabs(r) <= threshold) continue;
    ++(r > 0 ? d.beyondHigh : d.beyondLow);
    const int phase = PhaseOf(static_cast<std::uint32_t>(i % width), static_cast<std::uint32_t>(i / width));
    const double own = std::sqrt(spread * spread + UncertainVariance(uncertain, i) * uncertain.phaseScale[phase] *
                                                       factor[phase] * factor[phase]);
    if (std::fabs(r) <= sigma * own) continue;
    if (pixels.size() >= maxPixels) return false;
    marks[i] |= mark::DEFECT;
    pixels.push_back(
        {static_cast<std::uint32_t>(i), r > 0 ? above : FindKind::Dead, static_cast<float>(std::fabs(r) / own)});
  }
  if (kind == ImageKind::Dark && options.judgeTails) JudgeDarkTails(pixels, first, marks, width, height, noise);
  const std::size_t before = lines.size();
  FindLines(image, width, height, spread, sigma, marks, lines, noise.lines);
  noise.foundLines.assign(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  return true;
}

void DarkImageResiduals(std::vector<float>& image, std::uint32_t width, std::uint32_t height, double sigma,
                        double floor, PixelMarks& marks) {
  Flatten(image, width, height, ImageKind::Dark);
  Residuals(image, width, height, marks, floor / sigma);
}

std::vector<DustShadow> FindDustShadows(std::vector<float>& response, std::uint32_t width, std::uint32_t height) {
  if (width >= 2 && height >= 2) {
    FlattenPhases(response, width, height, ImageKind::Flat);
  } else {
    Flatten(response, width, height, ImageKind::Flat);
  }
  return RemoveDustShadows(response, width, height);
}
