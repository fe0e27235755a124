// Running per-pixel sums over the dark and the flat frames, fed one row at a
// time, so that no stack is ever held whole. The dark stack keeps 14 bytes a
// pixel (first value, sum and 64-bit sum of squares of the differences from
// it), or 6 when only its mean and typical noise are wanted (the squares
// summed for the sampled pixels alone); the flat stack 4 (its sum), and
// compares against the dark stack's first values for stuck pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/analysis/Detections.h"
#include "finder/analysis/Distributions.h"
#include "finder/analysis/NoiseFigures.h"
#include "finder/analysis/PixelMarks.h"

// A noisy pixel's temporal variance in one frame.
struct PixelVariance {
  std::uint32_t index = 0;
  float variance = 0;
};

class DarkStack {
 public:
  static constexpr std::size_t BYTES_PER_PIXEL = sizeof(std::uint16_t) + sizeof(float) + sizeof(std::uint64_t);
  // The variances sampled for the typical one, at the most.
  static constexpr std::size_t SAMPLE_BYTES = (std::size_t{1} << 18) * sizeof(float);

  // meanOnly: for FinishMean alone.
  DarkStack(std::uint32_t width, std::uint32_t height, bool meanOnly = false);

  void AddRow(std::uint32_t y, const std::uint16_t* row);
  void EndFrame() { ++frames_; }
  std::size_t Frames() const { return frames_; }

  // Marks the pixels constant over the stack, reports the noisy ones (at
  // most maxNoisy: false beyond) in detections and, with their variance, in
  // noisy (in index order), and leaves the mean frame in mean. The sums are
  // released; the first values stay for the flat stack.
  bool Finish(double sigma, std::size_t maxNoisy, PixelMarks& marks, std::vector<PixelDetection>& detections,
              std::vector<PixelVariance>& noisy, TemporalNoise& noise, std::vector<float>& mean);

  // The mean frame and the typical temporal noise (as Finish gives them),
  // and nothing per pixel: every sum and the first values are released.
  void FinishMean(TemporalNoise& noise, std::vector<float>& mean);

  const std::vector<std::uint16_t>& FirstValues() const { return first_; }
  void ReleaseFirstValues() { std::vector<std::uint16_t>().swap(first_); }

 private:
  std::uint32_t width_;
  std::size_t frames_ = 0;
  std::vector<std::uint16_t> first_;
  std::vector<float> sum_;                 // exact for 256 frames, close enough beyond
  std::vector<std::uint64_t> sumSquares_;  // every pixel's, or the sampled ones' (by index / sampleStride_)
  std::size_t sampleStride_;               // the pixels whose variance the typical one comes from
  bool meanOnly_;

  // The typical temporal variance in one frame, from the sampled pixels.
  double TypicalVariance() const;
  // Finish's judgement of each pixel's temporal variance against its
  // neighbourhood's; false beyond maxNoisy.
  bool MarkNoisy(double sigma, double ratioAt, double thresholdVariance, std::size_t maxNoisy, PixelMarks& marks,
                 std::vector<PixelDetection>& detections, std::vector<PixelVariance>& noisy, TemporalNoise& noise);
  void MakeMean(std::vector<float>& mean);
};

class FlatStack {
 public:
  FlatStack(std::uint32_t width, std::uint32_t height);

  // darkFirst: the dark stack's first values; clears FLAT_EQUAL where differing.
  void AddRow(std::uint32_t y, const std::uint16_t* row, const std::uint16_t* darkFirst, PixelMarks& marks);
  void EndFrame() { ++frames_; }
  std::size_t Frames() const { return frames_; }

  // The response (flat mean minus dark mean), made in place of the sums.
  std::vector<float> TakeResponse(const std::vector<float>& darkMean);

 private:
  std::uint32_t width_;
  std::size_t frames_ = 0;
  std::vector<float> sum_;
};
