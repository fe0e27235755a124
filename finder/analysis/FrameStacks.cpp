#include "finder/analysis/FrameStacks.h"

#include <algorithm>
#include <cmath>

#include "finder/analysis/BlockMedians.h"
#include "finder/analysis/RobustStats.h"

namespace {

// A pixel whose spread exceeds the typical one by less than this (in the
// frames' units) is never called noisy: very clean or coarse sensors.
constexpr double NOISY_FLOOR = 2.0;

// The variance beyond which a pixel is noisy, where the ordinary pixels' is
// `variance`: the sample variance's tail at the threshold, and never under
// NOISY_FLOOR DN of spread above theirs.
double NoisyThreshold(double variance, double ratioAt) {
  return std::max(variance * ratioAt, std::pow(std::sqrt(variance) + NOISY_FLOOR, 2.0));
}

constexpr std::size_t SAMPLE_SIZE = DarkStack::SAMPLE_BYTES / sizeof(float);
constexpr std::size_t SPREAD_BINS = 120;

// 1, 2 or 5 times a power of ten, at least `width`: edges that read well.
double RoundBinWidth(double width) {
  if (!(width > 0) || !std::isfinite(width)) return 1.0;
  const double power = std::pow(10.0, std::floor(std::log10(width)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= width * (1 - 1e-12)) return m * power;
  }
  return 10 * power;
}

double SampleVariance(float sum, std::uint64_t sumSquares, std::size_t frames) {
  const double n = static_cast<double>(frames);
  const double s = sum;
  return std::max(0.0, (static_cast<double>(sumSquares) - s * s / n) / (n - 1.0));
}

}  // namespace

DarkStack::DarkStack(std::uint32_t width, std::uint32_t height, bool meanOnly)
    : width_(width),
      first_(static_cast<std::size_t>(width) * height),
      sum_(first_.size()),
      sampleStride_(SampleStride(first_.size(), width, SAMPLE_SIZE)),
      meanOnly_(meanOnly) {
  sumSquares_.resize(meanOnly ? (first_.size() + sampleStride_ - 1) / sampleStride_ : first_.size());
}

void DarkStack::AddRow(std::uint32_t y, const std::uint16_t* row) {
  const std::size_t base = static_cast<std::size_t>(y) * width_;
  std::uint16_t* first = first_.data() + base;
  if (frames_ == 0) {
    std::copy(row, row + width_, first);
    return;
  }
  float* sum = sum_.data() + base;
  if (meanOnly_) {
    for (std::uint32_t x = 0; x < width_; ++x)
      sum[x] += static_cast<float>(static_cast<std::int64_t>(row[x]) - first[x]);
    for (std::size_t i = (base + sampleStride_ - 1) / sampleStride_ * sampleStride_; i < base + width_;
         i += sampleStride_) {
      const std::int64_t d = static_cast<std::int64_t>(row[i - base]) - first[i - base];
      sumSquares_[i / sampleStride_] += static_cast<std::uint64_t>(d * d);
    }
    return;
  }
  std::uint64_t* squares = sumSquares_.data() + base;
  for (std::uint32_t x = 0; x < width_; ++x) {
    // A difference reaches 65535, whose square needs 32 bits unsigned: the
    // product is taken in 64 bits, where 2^32 frames of it still fit.
    const std::int64_t d = static_cast<std::int64_t>(row[x]) - first[x];
    sum[x] += static_cast<float>(d);
    squares[x] += static_cast<std::uint64_t>(d * d);
  }
}

double DarkStack::TypicalVariance() const {
  const double k = static_cast<double>(frames_ - 1);
  std::vector<float> sample;
  const std::size_t step = meanOnly_ ? 1 : sampleStride_;
  for (std::size_t i = 0, j = 0; i < first_.size(); i += sampleStride_, j += step) {
    sample.push_back(static_cast<float>(std::min(SampleVariance(sum_[i], sumSquares_[j], frames_), 1e30)));
  }
  return MedianOf(sample) / VarianceRatioMedian(k);
}

void DarkStack::MakeMean(std::vector<float>& mean) {
  const float frames = static_cast<float>(std::max<std::size_t>(frames_, 1));
  for (std::size_t i = 0; i < sum_.size(); ++i) sum_[i] = first_[i] + sum_[i] / frames;
  std::vector<std::uint64_t>().swap(sumSquares_);
  mean = std::move(sum_);
}

void DarkStack::FinishMean(TemporalNoise& noise, std::vector<float>& mean) {
  noise = TemporalNoise{};
  if (frames_ >= 2) {
    noise.measured = true;
    noise.typical = std::sqrt(TypicalVariance());
  }
  MakeMean(mean);
  ReleaseFirstValues();
}

bool DarkStack::Finish(double sigma, std::size_t maxNoisy, PixelMarks& marks, std::vector<PixelDetection>& detections,
                       std::vector<PixelVariance>& noisy, TemporalNoise& noise, std::vector<float>& mean) {
  noise = TemporalNoise{};
  if (frames_ >= 2) {
    const double typicalVariance = TypicalVariance();
    const double ratioAt = VarianceRatioAt(static_cast<double>(frames_ - 1), sigma);
    const double thresholdVariance = NoisyThreshold(typicalVariance, ratioAt);
    noise.measured = true;
    noise.typical = std::sqrt(typicalVariance);
    noise.threshold = std::sqrt(thresholdVariance);
    const double upper = std::max(2.0 * noise.threshold, 4.0 * noise.typical);
    noise.spreads = ValueHistogram(0.0, RoundBinWidth(upper / SPREAD_BINS), SPREAD_BINS);
    if (!MarkNoisy(sigma, ratioAt, thresholdVariance, maxNoisy, marks, detections, noisy, noise)) return false;
  }
  for (std::size_t i = 0; i < first_.size(); ++i) {
    if (sumSquares_[i] == 0) marks[i] |= mark::DARK_CONSTANT | mark::FLAT_EQUAL;
  }
  MakeMean(mean);
  return true;
}

bool DarkStack::MarkNoisy(double sigma, double ratioAt, double thresholdVariance, std::size_t maxNoisy,
                          PixelMarks& marks, std::vector<PixelDetection>& detections, std::vector<PixelVariance>& noisy,
                          TemporalNoise& noise) {
  const std::size_t count = first_.size();
  const double k = static_cast<double>(frames_ - 1);
  // Each pixel is judged against the ordinary pixels around it: a dark
  // signal that varies over the sensor (an amplifier's glow) brings its
  // own shot noise, which no pixel there can help, and one figure for the
  // whole sensor would call every pixel of a glowing corner noisy. The
  // local median needs no model of how noise grows with signal, and a few
  // noisy pixels in a block do not move it.
  const double perMedian = 1.0 / VarianceRatioMedian(k);
  const BlockMedians local(
      width_, static_cast<std::uint32_t>(count / std::max<std::uint32_t>(width_, 1)),
      [&](std::size_t i) { return std::min(SampleVariance(sum_[i], sumSquares_[i], frames_), 1e30); });
  double highest = thresholdVariance;  // interpolation never passes the blocks' own
  for (std::uint32_t by = 0; by < local.Rows(); ++by)
    for (std::uint32_t bx = 0; bx < local.Columns(); ++bx)
      highest = std::max(highest, NoisyThreshold(local.Block(bx, by) * perMedian, ratioAt));
  for (std::size_t base = 0; base < count; base += width_) {
    const auto y = static_cast<std::uint32_t>(base / width_);
    // No pixel's own threshold is under the row's lowest: only those above it are read closer.
    const double rowLimit = local.RowLowest(y) * perMedian * ratioAt;
    for (std::uint32_t x = 0; x < width_; ++x) {
      const std::size_t i = base + x;
      const double variance = SampleVariance(sum_[i], sumSquares_[i], frames_);
      noise.spreads.Add(std::sqrt(variance));
      if (variance <= rowLimit) continue;
      const double ordinary = local.At(x, y) * perMedian;
      if (variance <= NoisyThreshold(ordinary, ratioAt)) continue;
      ++noise.beyond;
      if (detections.size() >= maxNoisy) return false;
      // In spreads of the sample variance's own tail, so that K means alike.
      const double ratio = ordinary > 0 ? variance / ordinary : 1e30;
      const double z = std::max(sigma, std::min(1e6, VarianceRatioZ(k, ratio)));
      detections.push_back({static_cast<std::uint32_t>(i), FindKind::Noisy, static_cast<float>(z)});
      noisy.push_back({static_cast<std::uint32_t>(i), static_cast<float>(std::min(variance, 1e30))});
      marks[i] |= mark::DEFECT;
    }
  }
  noise.highestThreshold = std::sqrt(highest);
  return true;
}

FlatStack::FlatStack(std::uint32_t width, std::uint32_t height)
    : width_(width), sum_(static_cast<std::size_t>(width) * height) {}

void FlatStack::AddRow(std::uint32_t y, const std::uint16_t* row, const std::uint16_t* darkFirst, PixelMarks& marks) {
  const std::size_t base = static_cast<std::size_t>(y) * width_;
  float* sum = sum_.data() + base;
  const std::uint16_t* first = darkFirst + base;
  std::uint8_t* m = marks.data() + base;
  for (std::uint32_t x = 0; x < width_; ++x) {
    sum[x] += static_cast<float>(row[x]);
    m[x] &= row[x] == first[x] ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(~mark::FLAT_EQUAL);
  }
}

std::vector<float> FlatStack::TakeResponse(const std::vector<float>& darkMean) {
  const float frames = static_cast<float>(std::max<std::size_t>(frames_, 1));
  for (std::size_t i = 0; i < sum_.size(); ++i) sum_[i] = sum_[i] / frames - darkMean[i];
  return std::move(sum_);
}
