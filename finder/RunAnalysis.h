// The whole analysis of one run: the dark frames, then the flat frames, fed
// row by row; then the finds. The dark stack is analysed as soon as it is
// complete, so that its sums are gone before the flat stack's arrive: about
// 15 bytes a pixel at the most, an exposure series of two groups included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "finder/analysis/Detections.h"
#include "finder/analysis/FrameStacks.h"
#include "finder/analysis/MeanImageAnalysis.h"
#include "finder/analysis/PixelMarks.h"
#include "finder/frames/ColourFilter.h"
#include "finder/result/FindResult.h"
#include "finder/series/DarkCurrentFit.h"

// Thresholds are never below these: 2 frame units in the dark mean, 1 % of
// the response in the flat, for sensors so clean that their spread is nil.
constexpr double DARK_FLOOR = 2.0;
constexpr double FLAT_FLOOR = 0.01;

class RunAnalysis {
 public:
  RunAnalysis(std::uint32_t width, std::uint32_t height, std::uint32_t maxValue, double sigma);

  // The most heap the analysis of frames of this size holds at once, known
  // before anything is allocated.
  static std::uint64_t MemoryNeed(std::uint32_t width, std::uint32_t height);
  // What an exposure series of `groups` exposures may hold beyond that: each
  // shorter group's mean (or its stack, for the last one read); the fit's
  // results take the place of the shorter groups' means, all but the rates
  // of two groups.
  static std::uint64_t SeriesMemoryNeed(std::uint32_t width, std::uint32_t height, std::size_t groups);

  void AddDarkRow(std::uint32_t y, const std::uint16_t* row) { DarkGroupStack().AddRow(y, row); }
  void EndDarkFrame() { DarkGroupStack().EndFrame(); }
  // After the last dark frame. False with error (what is wrong with the frames).
  bool FinishDark(std::string& error);

  // Dark frames at several exposures come in groups: the longest exposure's
  // first, then the others from the shortest up, each ending with
  // EndDarkGroup; then FinishDark fits each pixel's dark current and judges
  // the dark pixels at the conditions of use. The longest group's stack is
  // the one held whole (the noisy and stuck pixels and the flats' dark level
  // are its); a shorter group's keeps only what its mean and typical noise
  // need, so that two groups hold no more than plain dark frames.
  // curve: measure the entries needed against exposure (for a budget or the report).
  void StateExposureSeries(const UseConditions& use, bool curve) {
    use_ = use;
    series_ = true;
    curve_ = curve;
  }
  // False with error when the longest group shows too many pixels that stand out.
  bool EndDarkGroup(double exposure, std::string& error);

  void AddFlatRow(std::uint32_t y, const std::uint16_t* row);
  void EndFlatFrame();
  // Flat frames at a stated aperture come between these, after the dark
  // frames: they join the flat stack, and a stack of their own (4 bytes a
  // pixel while it lasts) gives the aperture's own dust shadows.
  void StartFlatGroup(double fNumber);
  void EndFlatGroup();
  // What an aperture's own stack and its search for shadows hold beyond MemoryNeed.
  static std::uint64_t ApertureMemoryNeed(std::uint32_t width, std::uint32_t height);
  // After the last flat frame, or after FinishDark when there is none.
  bool Finish(std::string& error);

  // A colour filter stated by the user or the pixel format (source names
  // which), before Finish; without one the flats decide.
  void StateColourFilter(ColourFilter filter, const std::string& source);

  const AnalysisReport& Report() const { return report_; }

 private:
  AnalysisReport report_;
  std::size_t maxDetections_;
  PixelMarks marks_;
  std::unique_ptr<DarkStack> dark_;
  std::unique_ptr<FlatStack> flat_;
  std::unique_ptr<FlatStack> apertureFlat_;  // the current aperture's frames alone
  double fNumber_ = 0;
  std::vector<float> darkMean_;
  std::vector<PixelDetection> pixels_;
  std::vector<PixelVariance> noisy_;
  std::vector<LineDetection> lines_;

  std::optional<ColourFilter> stated_;

  bool series_ = false, curve_ = true;
  UseConditions use_;
  double lastExposure_ = 0;
  bool longestEnded_ = false;
  std::unique_ptr<DarkStack> shorter_;  // the shorter group being read
  std::vector<DarkGroupMean> groups_;   // the shorter groups', by exposure
  DarkStack& DarkGroupStack();
  bool JudgeAtUse(std::string& error);

  bool TooMany(std::string& error) const;
  void DecideColour(const std::vector<float>& response);
  void FindStuck();
};
