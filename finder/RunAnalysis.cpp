#include "finder/RunAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "finder/analysis/DefectGrouping.h"
#include "finder/analysis/LargeFinds.h"
#include "finder/analysis/RobustStats.h"
#include "finder/result/FigureText.h"
#include "finder/series/ApertureDust.h"
#include "finder/series/ExposureCurve.h"

namespace {

// A normal pixel repeats its value from one frame to the next with a
// chance of about 0.3 / spread (discrete normal values).
constexpr double REPEAT_CHANCE = 0.3;
constexpr double FALSE_STUCK_LIMIT = 0.01;  // expected number over the sensor
constexpr double MIN_FLAT_LEVEL = 0.01;     // of full scale
// A flat mean this close to full scale was clipped in some frames: its
// response is lowered by the clipping, not by the pixel.
constexpr double FULL_FLAT_SHARE = 0.98;  // of full scale
// Phases whose median responses differ by more than this (and far beyond
// what their noise allows) are colours of a colour filter: a monochrome
// sensor's phases differ by a fraction of a percent, colours by tens.
constexpr double COLOUR_DIFFERENCE = 0.05;
constexpr double COLOUR_NOISE_MARGIN = 10.0;
constexpr std::size_t PHASE_SAMPLE = 1u << 14;

// Real frames show far fewer; beyond this they are not dark or flat frames.
std::size_t MaxDetections(std::uint64_t pixels) {
  return static_cast<std::size_t>(std::max<std::uint64_t>(65536, pixels / 32));
}

// A typical pixel's level: the median of a sample.
double TypicalLevel(const std::vector<float>& image, std::uint32_t width) {
  std::vector<float> sample;
  const std::size_t stride = SampleStride(image.size(), width, 1u << 16);
  for (std::size_t i = 0; i < image.size(); i += stride) sample.push_back(image[i]);
  return MedianOf(sample);
}

// Ordinary pixels' spread about their local level: that of the differences
// of vertical neighbours (which share the column and the shading), over root 2.
double NeighbourSpread(const std::vector<float>& image, std::uint32_t width, std::uint32_t height) {
  if (height < 2) return 0;
  std::vector<float> sample;
  const std::size_t count = static_cast<std::size_t>(width) * (height - 1);
  const std::size_t stride = SampleStride(count, width, 1u << 16);
  for (std::size_t i = 0; i < count; i += stride) sample.push_back(image[i + width] - image[i]);
  return RobustSpread(sample) / std::sqrt(2.0);
}

// Each group's figures into the report; the groups' means are let go.
void TakeGroupFigures(std::vector<DarkGroupMean>& groups, ExposureReport& x) {
  for (DarkGroupMean& g : groups) {
    x.groups.push_back(g.figures);
    std::vector<float>().swap(g.mean);
  }
  groups.clear();
}

// The longest exposure of the groups the fit used.
double LongestUsed(const std::vector<DarkGroupFigures>& groups) {
  double longest = 0;
  for (const DarkGroupFigures& g : groups)
    if (!g.told) longest = std::max(longest, g.exposure);
  return longest;
}

// The fit's figures at `at`, the exposure at the frames' temperature with the
// same dark signal as at use; factor turns the frames' exposures into use's.
void DescribeFit(const DarkCurrentFit& fit, const std::vector<float>& rate, const std::vector<float>& darkMean,
                 std::uint32_t w, std::uint32_t h, double at, double factor, ExposureReport& x) {
  x.rate = TypicalLevel(rate, w);
  x.ordinarySpread = NeighbourSpread(darkMean, w, h);
  x.predictionSpread = std::sqrt(fit.PredictionVariance(at));
  x.temporalAtUse = std::sqrt(fit.TemporalVarianceAt(at));
  x.trustedTo = fit.TrustedTo(x.ordinarySpread * x.ordinarySpread) / factor;
}

// The prediction's variance for a pixel in units of its variance in one
// frame: the squares of the used groups' weights over their frames.
double PredictionScale(const std::vector<double>& weights, const std::vector<DarkGroupFigures>& groups) {
  double scale = 0;
  std::size_t g = 0;
  for (const DarkGroupFigures& figures : groups) {
    if (figures.told) continue;
    scale += weights[g] * weights[g] / static_cast<double>(std::max<std::size_t>(figures.frames, 1));
    ++g;
  }
  return scale;
}

// The pixels the prediction judged (found from `before` on), sorted, apart
// from those found before it.
void SeparatePredicted(const std::vector<PixelDetection>& pixels, std::size_t before, ExposureReport& x) {
  for (std::size_t i = before; i < pixels.size(); ++i) x.predicted.push_back(pixels[i].index);
  for (std::size_t i = 0; i < before; ++i) x.otherwise.push_back(pixels[i].index);
  std::sort(x.predicted.begin(), x.predicted.end());
}

// The offset's residuals, and the rate's from the difference (the rates
// come back in place of the prediction at `at`): the curve and the pixels
// the longest exposure shows on its own come from them.
// Nothing is judged in the offsets, so the run's marks lend their MASKED
// flags (which each analysis writes afresh) in place of a scratch image
// of marks: a byte a pixel less at the series' peak.
void MeasureResiduals(std::vector<float>& offset, std::vector<float>& predicted, double at, std::uint32_t w,
                      std::uint32_t h, double sigma, PixelMarks& marks, bool curve,
                      std::function<double(double)> uncertainty, ExposureReport& x) {
  DarkImageResiduals(offset, w, h, sigma, DARK_FLOOR, marks);
  std::vector<float>& rate = predicted;
  for (std::size_t i = 0; i < rate.size(); ++i) rate[i] = (predicted[i] - offset[i]) / static_cast<float>(at);
  DarkResiduals residuals{&offset, &rate, w, h, sigma, DARK_FLOOR, {}};
  const std::vector<std::uint32_t> measured = DarkPixelsAt(residuals, LongestUsed(x.groups));
  x.otherwise.insert(x.otherwise.end(), measured.begin(), measured.end());
  // The curve judges each exposure as the table is judged at the exposure of use.
  residuals.uncertainty = std::move(uncertainty);
  if (curve) MeasureExposureCurve(residuals, x);
}

// A pixel at full scale in every flat tells nothing of its response, and
// hides any defect it has: beyond this share the flats cannot be judged.
constexpr double SATURATED_SHARE = 0.01;

// The share of the flats' pixels at full scale in every frame.
double SaturatedShare(const std::vector<float>& response, const std::vector<float>& darkMean, double maxValue) {
  std::size_t saturated = 0;
  for (std::size_t i = 0; i < response.size(); ++i)
    if (response[i] + darkMean[i] >= maxValue - 0.5) ++saturated;
  return response.empty() ? 0.0 : static_cast<double>(saturated) / static_cast<double>(response.size());
}

std::string SaturatedFlatsError(double share, std::uint32_t maxValue) {
  return "the flat frames are saturated: " + PercentText(share) + " of their pixels are at full scale (" +
         std::to_string(maxValue) + "); take them with a shorter exposure or less light, at about half of full scale";
}

std::string DimFlatsError(const AnalysisReport& report) {
  return "the flat frames are hardly brighter than the dark frames (median response " +
         std::to_string(static_cast<long long>(std::lround(report.flatLevel))) + " of full scale " +
         std::to_string(report.maxValue) + ")";
}

// The flat's pixels' noise, relative to the response; it comes from both means.
UncertainPixels FlatUncertainty(const std::vector<PixelVariance>& noisy, const AnalysisReport& report) {
  const double scale = (1.0 / static_cast<double>(report.darkFrames) + 1.0 / static_cast<double>(report.flatFrames)) /
                       (report.flatLevel * report.flatLevel);
  UncertainPixels uncertain{&noisy, scale};
  if (report.colour.perColour && report.colour.measured) {
    // A dimmer colour's relative noise is larger by its level's square.
    const double brightestLevel = *std::max_element(report.colour.phaseLevels, report.colour.phaseLevels + PHASES);
    for (int p = 0; p < PHASES; ++p) {
      const double level = std::max(report.colour.phaseLevels[p] / brightestLevel, 1e-3);
      uncertain.phaseScale[p] = 1.0 / (level * level);
    }
  }
  return uncertain;
}

// Without flats: whether the dark frames are enough, and noisy enough, that
// a normal pixel of the sensor's would hardly repeat its value in all of them.
bool StuckMeasurableInDark(const AnalysisReport& report, double pixels) {
  const double repeats = static_cast<double>(report.darkFrames) - 1.0;
  const double chance = report.temporal.typical > 0 ? std::min(1.0, REPEAT_CHANCE / report.temporal.typical) : 1.0;
  return repeats >= 1 && pixels * std::pow(chance, repeats) < FALSE_STUCK_LIMIT;
}

// Marks the pixels whose flat mean (response + dark mean) is at full scale.
void MarkFullFlats(const std::vector<float>& response, const std::vector<float>& darkMean, double maxValue,
                   PixelMarks& marks) {
  const float full = static_cast<float>(FULL_FLAT_SHARE * maxValue);
  for (std::size_t i = 0; i < response.size(); ++i)
    if (response[i] + darkMean[i] >= full) marks[i] |= mark::FLAT_FULL;
}

// A pixel whose dark signal fills the room the light needs answers the
// flats at full scale, so its response looks low: it is hot, not dead.
// The flats' dark detections from `from` on that are such pixels become
// hot, or go when the dark frames found the pixel hot already.
void HotWhereFlatsAreFull(const PixelMarks& marks, std::size_t from, std::vector<PixelDetection>& pixels) {
  std::vector<std::uint32_t> hot;
  for (std::size_t i = 0; i < from; ++i)
    if (pixels[i].kind == FindKind::Hot) hot.push_back(pixels[i].index);
  std::sort(hot.begin(), hot.end());
  std::size_t kept = from;
  for (std::size_t i = from; i < pixels.size(); ++i) {
    PixelDetection p = pixels[i];
    if (p.kind == FindKind::Dead && (marks[p.index] & mark::FLAT_FULL)) {
      if (std::binary_search(hot.begin(), hot.end(), p.index)) continue;
      p.kind = FindKind::Hot;
    }
    pixels[kept++] = p;
  }
  pixels.resize(kept);
}

// A pixel constant in the longest exposure's darks (a hot one there at full
// scale) whose mean at another exposure differs is not stuck: its dark
// signal grows with the exposure.
void ChangingIsNotStuck(const std::vector<DarkGroupMean>& shorter, const std::vector<float>& longest,
                        PixelMarks& marks) {
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (!(marks[i] & mark::DARK_CONSTANT)) continue;
    for (const DarkGroupMean& g : shorter) {
      if (std::fabs(g.mean[i] - longest[i]) > 0.5f)
        marks[i] = static_cast<std::uint8_t>(marks[i] & ~mark::DARK_CONSTANT);
    }
  }
}

// What else was found (the flats, stuck pixels) is no prediction's.
void AddOtherFinds(const std::vector<PixelDetection>& pixels, ExposureReport& x) {
  std::vector<std::uint32_t>& otherwise = x.otherwise;
  const std::vector<std::uint32_t>& predicted = x.predicted;
  for (const PixelDetection& p : pixels)
    if (!std::binary_search(predicted.begin(), predicted.end(), p.index)) otherwise.push_back(p.index);
  std::sort(otherwise.begin(), otherwise.end());
  otherwise.erase(std::unique(otherwise.begin(), otherwise.end()), otherwise.end());
}

// The finds clipped to the image inside the border; those wholly in it are gone.
void LeaveOutBorder(AnalysisReport& report) {
  const std::uint32_t w = report.width, h = report.height;
  std::vector<FoundDefect>& finds = report.finds;
  finds.erase(std::remove_if(finds.begin(), finds.end(),
                             [&](FoundDefect& f) { return !ClipToImage(f.rect, report.border, w, h); }),
              finds.end());
  std::sort(finds.begin(), finds.end(), ByPosition);
}

}  // namespace

std::uint64_t RunAnalysis::MemoryNeed(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // The peak is at the end of the dark stack: its sums, the marks, and the
  // noisy pixels found, in vectors that may have doubled on their last push.
  const std::uint64_t perPixel = DarkStack::BYTES_PER_PIXEL + sizeof(PixelMarks::value_type);
  const std::uint64_t detections =
      2 * std::uint64_t{MaxDetections(pixels)} * (sizeof(PixelDetection) + sizeof(PixelVariance));
  // Rows, columns and the samples that statistics are taken from.
  const std::uint64_t lines = 256 * (std::uint64_t{width} + height);
  const std::uint64_t samples = DarkStack::SAMPLE_BYTES;
  return pixels * perPixel + detections + lines + samples;
}

std::uint64_t RunAnalysis::SeriesMemoryNeed(std::uint32_t width, std::uint32_t height, std::size_t groups) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  return pixels * sizeof(float) * (groups - 1);
}

RunAnalysis::RunAnalysis(std::uint32_t width, std::uint32_t height, std::uint32_t maxValue, double sigma)
    : marks_(static_cast<std::size_t>(width) * height, 0), dark_(std::make_unique<DarkStack>(width, height)) {
  report_.width = width;
  report_.height = height;
  report_.maxValue = maxValue;
  report_.sigma = sigma;
  maxDetections_ = MaxDetections(marks_.size());
}

bool RunAnalysis::TooMany(std::string& error) const {
  error = "more than " + std::to_string(maxDetections_) +
          " pixels stand out: are these dark and flat frames of one exposure?";
  return false;
}

DarkStack& RunAnalysis::DarkGroupStack() {
  if (!longestEnded_) return *dark_;
  if (!shorter_) shorter_ = std::make_unique<DarkStack>(report_.width, report_.height, true);
  return *shorter_;
}

bool RunAnalysis::EndDarkGroup(double exposure, std::string& error) {
  if (!longestEnded_) {
    // Judged as plain dark frames are judged for their noise; the first
    // values stay for the flats.
    longestEnded_ = true;
    lastExposure_ = exposure;
    report_.darkFrames = dark_->Frames();
    if (!dark_->Finish(report_.sigma, maxDetections_, marks_, pixels_, noisy_, report_.temporal, darkMean_)) {
      return TooMany(error);
    }
    return true;
  }
  // Only the mean and the typical noise of a shorter group are kept.
  DarkStack& stack = DarkGroupStack();
  TemporalNoise noise;
  DarkGroupMean group;
  group.figures.exposure = exposure;
  group.figures.frames = stack.Frames();
  stack.FinishMean(noise, group.mean);
  shorter_.reset();
  group.figures.temporal = noise.typical;
  group.figures.level = TypicalLevel(group.mean, report_.width);
  groups_.push_back(std::move(group));
  return true;
}

bool RunAnalysis::FinishDark(std::string& error) {
  const std::uint32_t w = report_.width, h = report_.height;
  if (series_) return JudgeAtUse(error);
  report_.darkFrames = dark_->Frames();
  if (!dark_->Finish(report_.sigma, maxDetections_, marks_, pixels_, noisy_, report_.temporal, darkMean_)) {
    return TooMany(error);
  }
  std::vector<float> work = darkMean_;
  const UncertainPixels uncertain{&noisy_, 1.0 / static_cast<double>(report_.darkFrames)};
  // Several frames tell a noisy pixel (its value changes) from a hot one (it stays).
  ImageOptions options;
  options.judgeTails = report_.darkFrames < 2;
  if (!AnalyzeImage(work, w, h, ImageKind::Dark, report_.sigma, DARK_FLOOR, uncertain, maxDetections_, marks_, pixels_,
                    lines_, report_.dark, options)) {
    return TooMany(error);
  }
  return true;
}

bool RunAnalysis::JudgeAtUse(std::string& error) {
  const std::uint32_t w = report_.width, h = report_.height;
  ChangingIsNotStuck(groups_, darkMean_, marks_);
  DarkGroupMean last;
  last.figures = {lastExposure_, report_.darkFrames, TypicalLevel(darkMean_, w), report_.temporal.typical, false};
  last.mean = std::move(darkMean_);
  groups_.push_back(std::move(last));
  DarkCurrentFit fit;
  const bool fitted = fit.Fit(groups_, error);
  darkMean_ = std::move(groups_.back().mean);  // the flats' dark level
  ExposureReport& x = report_.exposure.emplace();
  TakeGroupFigures(groups_, x);
  if (!fitted) return false;
  x.use = use_;
  x.useExposure = use_.exposure > 0 ? use_.exposure : x.groups.back().exposure;
  const double factor = use_.TemperatureFactor();
  const double at = x.useExposure * factor;  // the exposure at the frames' temperature with the same dark signal

  std::vector<float> offset = fit.TakeOffset();
  std::vector<float> rate = fit.TakeRate();
  DescribeFit(fit, rate, darkMean_, w, h, at, factor, x);

  // Each pixel's dark signal at the conditions of use, judged as a dark mean
  // is; made in place of the rates, which come back from it and the offsets.
  std::vector<float>& predicted = rate;
  for (std::size_t i = 0; i < predicted.size(); ++i) predicted[i] = offset[i] + static_cast<float>(at) * rate[i];
  const std::size_t before = pixels_.size();
  // Beyond where the prediction's own spread passes ordinary pixels' (the
  // exposure it is trusted to), every pixel's threshold grows with the excess.
  UncertainPixels uncertain{&noisy_, PredictionScale(fit.Weights(at), x.groups)};
  const double typical = report_.temporal.typical * report_.temporal.typical;
  const double ordinarySquare = x.ordinarySpread * x.ordinarySpread;
  const auto excess = [&fit, &x, typical, ordinarySquare](double exposure) {
    return std::max(0.0, typical * PredictionScale(fit.Weights(exposure), x.groups) - ordinarySquare);
  };
  if (uncertain.scale > 0) uncertain.ordinaryVariance = excess(at) / uncertain.scale;
  if (!AnalyzeImage(predicted, w, h, ImageKind::Dark, report_.sigma, DARK_FLOOR, uncertain, maxDetections_, marks_,
                    pixels_, lines_, report_.dark)) {
    return TooMany(error);
  }
  SeparatePredicted(pixels_, before, x);
  MeasureResiduals(offset, predicted, at, w, h, report_.sigma, marks_, curve_, excess, x);
  return true;
}

void RunAnalysis::StateColourFilter(ColourFilter filter, const std::string& source) {
  stated_ = filter;
  report_.colour.perColour = filter != ColourFilter::None;
  report_.colour.pattern = ColourFilterName(filter);
  report_.colour.source = source;
}

void RunAnalysis::DecideColour(const std::vector<float>& response) {
  const std::uint32_t w = report_.width, h = report_.height;
  if (w < 2 || h < 2) return;
  ColourDecision& c = report_.colour;
  double median[PHASES], error[PHASES];
  const std::size_t perPhase = static_cast<std::size_t>(w / 2) * (h / 2);
  const std::size_t step =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(static_cast<double>(perPhase) / PHASE_SAMPLE)));
  for (int p = 0; p < PHASES; ++p) {
    std::vector<float> sample;
    for (std::uint32_t y = static_cast<std::uint32_t>(p / 2); y < h; y += static_cast<std::uint32_t>(2 * step))
      for (std::uint32_t x = static_cast<std::uint32_t>(p % 2); x < w; x += static_cast<std::uint32_t>(2 * step))
        sample.push_back(response[static_cast<std::size_t>(y) * w + x]);
    median[p] = MedianOf(sample);
    // The median's own uncertainty: about 1.25 spreads over the root of the count.
    error[p] = 1.25 * RobustSpread(sample) / std::sqrt(static_cast<double>(sample.size()));
  }
  const double brightest = *std::max_element(median, median + PHASES);
  if (!(brightest > 0)) return;
  c.measured = true;
  double lowest = brightest, noise = 0;
  for (int p = 0; p < PHASES; ++p) {
    c.phaseLevels[p] = median[p] / brightest;
    c.phaseResponse[p] = median[p];
    lowest = std::min(lowest, median[p]);
    noise = std::max(noise, error[p]);
  }
  c.phaseNoise = noise / brightest;
  c.phasesDiffer = 1.0 - lowest / brightest > COLOUR_DIFFERENCE && brightest - lowest > COLOUR_NOISE_MARGIN * noise;
  if (stated_) return;
  const double l[PHASES] = {c.phaseLevels[0], c.phaseLevels[1], c.phaseLevels[2], c.phaseLevels[3]};
  c.perColour = c.phasesDiffer;
  // The green pair on a diagonal answers most; red and blue cannot be told
  // apart under white light, but each is judged on its own anyway.
  if (!c.perColour)
    c.pattern = "none";
  else if (std::min(l[1], l[2]) > std::max(l[0], l[3]))
    c.pattern = "RGGB or BGGR";
  else if (std::min(l[0], l[3]) > std::max(l[1], l[2]))
    c.pattern = "GRBG or GBRG";
  else
    c.pattern = "not a Bayer pattern";
}

void RunAnalysis::AddFlatRow(std::uint32_t y, const std::uint16_t* row) {
  if (!flat_) flat_ = std::make_unique<FlatStack>(report_.width, report_.height);
  flat_->AddRow(y, row, dark_->FirstValues().data(), marks_);
  if (apertureFlat_) apertureFlat_->AddRow(y, row, dark_->FirstValues().data(), marks_);
}

void RunAnalysis::EndFlatFrame() {
  flat_->EndFrame();
  if (apertureFlat_) apertureFlat_->EndFrame();
}

std::uint64_t RunAnalysis::ApertureMemoryNeed(std::uint32_t width, std::uint32_t height) {
  // The aperture's sums (4 bytes a pixel), then one phase's plane while the
  // phases are flattened (1), and the shadows' block medians and their copy
  // (half a byte): 6 bytes a pixel, and room for samples.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  return pixels * 6 + DarkStack::SAMPLE_BYTES;
}

void RunAnalysis::StartFlatGroup(double fNumber) {
  fNumber_ = fNumber;
  apertureFlat_ = std::make_unique<FlatStack>(report_.width, report_.height);
}

void RunAnalysis::EndFlatGroup() {
  if (!apertureFlat_) return;
  std::vector<float> response = apertureFlat_->TakeResponse(darkMean_);
  apertureFlat_.reset();
  report_.apertures.push_back({fNumber_, FindDustShadows(response, report_.width, report_.height)});
}

bool RunAnalysis::Finish(std::string& error) {
  const std::uint32_t w = report_.width, h = report_.height;
  if (flat_) {
    report_.flatFrames = flat_->Frames();
    std::vector<float> response = flat_->TakeResponse(darkMean_);
    flat_.reset();
    const double saturated = SaturatedShare(response, darkMean_, report_.maxValue);
    if (saturated > SATURATED_SHARE) {
      error = SaturatedFlatsError(saturated, report_.maxValue);
      return false;
    }
    MarkFullFlats(response, darkMean_, report_.maxValue, marks_);
    std::vector<float>().swap(darkMean_);
    dark_->ReleaseFirstValues();
    report_.flatLevel = TypicalLevel(response, w);
    if (report_.flatLevel < MIN_FLAT_LEVEL * report_.maxValue) {
      error = DimFlatsError(report_);
      return false;
    }
    report_.border = FindDarkBorder(response, w, h, report_.flatLevel);
    report_.flat.emplace();
    DecideColour(response);
    const UncertainPixels uncertain = FlatUncertainty(noisy_, report_);
    ImageOptions options;
    options.perColour = report_.colour.perColour;
    options.shadows = &report_.shadows;
    const std::size_t darkFinds = pixels_.size();
    if (!AnalyzeImage(response, w, h, ImageKind::Flat, report_.sigma, FLAT_FLOOR, uncertain, maxDetections_, marks_,
                      pixels_, lines_, *report_.flat, options)) {
      return TooMany(error);
    }
    HotWhereFlatsAreFull(marks_, darkFinds, pixels_);
    // A normal pixel never gives its dark value in a lit frame.
    report_.stuckMeasured = true;
    report_.certainDust = CompareApertures(report_.apertures);
  } else {
    std::vector<float>().swap(darkMean_);
    dark_->ReleaseFirstValues();
    report_.stuckMeasured = StuckMeasurableInDark(report_, static_cast<double>(marks_.size()));
  }
  dark_.reset();
  if (report_.stuckMeasured) FindStuck();
  if (pixels_.size() > maxDetections_) return TooMany(error);
  if (report_.exposure) AddOtherFinds(pixels_, *report_.exposure);
  report_.finds = GroupDetections(marks_, w, h, pixels_, lines_);
  LineProfiles profiles{{&report_.dark}, report_.sigma};
  if (report_.flat) profiles.images.push_back(&*report_.flat);
  if (report_.border.Any()) LeaveOutBorder(report_);
  SettleLargeFinds(report_.finds, ImageInside(report_.border, w, h), profiles, report_.regions);
  return true;
}

void RunAnalysis::FindStuck() {
  const std::uint8_t stuck = report_.flatFrames > 0 ? (mark::DARK_CONSTANT | mark::FLAT_EQUAL) : mark::DARK_CONSTANT;
  const DarkBorder& border = report_.border;
  const std::uint32_t w = report_.width, h = report_.height;
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    if ((marks_[i] & stuck) != stuck) continue;
    if (border.Holds(static_cast<std::int32_t>(i % w), static_cast<std::int32_t>(i / w), w, h)) continue;
    marks_[i] |= mark::DEFECT;
    pixels_.push_back({static_cast<std::uint32_t>(i), FindKind::Stuck, static_cast<float>(report_.sigma)});
  }
}
