/*
 * Reduces each frame to two hashes and a mean level, then compares frames by those alone. AddRow
 * accumulates the frame being read; EndFrame makes a record of it, clears the running values for
 * the next frame and refuses a repeat; CheckLevels judges the records kept so far. A record takes
 * the dark group current at its EndFrame, so StartDarkGroup has to come before the frames of a
 * further exposure, and CheckLevels for a dark group before the next one starts.
 */
#include "finder/frames/FrameListChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Two unrelated 64-bit hashes of the samples: frames of the same size whose
// 128 bits agree are taken as the same frame.
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;
// Must equal the initial value of hashA_ in the class: otherwise the first frame would be hashed
// from another start and its repeat would go unnoticed.
constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ull;

std::string Level(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", level);
  return text;
}

const char* ListName(bool dark) { return dark ? "dark" : "flat"; }

}  // namespace

void FrameListChecks::AddRow(const std::uint16_t* row, std::uint32_t width) {
  std::uint64_t a = hashA_, b = hashB_;
  std::uint64_t rowSum = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    a = (a ^ row[x]) * FNV_PRIME;
    // The added 1 makes zero samples count: without it, leading zeros would leave the hash at 0.
    b = b * GOLDEN + row[x] + 1;
    rowSum += row[x];
  }
  hashA_ = a;
  hashB_ = b;
  sum_ += static_cast<double>(rowSum);
  samples_ += width;
}

bool FrameListChecks::EndFrame(const std::string& name, bool dark, std::uint32_t maxValue, std::string& error) {
  Seen frame{name, dark, darkGroup_, hashA_, hashB_, samples_ > 0 ? sum_ / static_cast<double>(samples_) : 0.0};
  // Cleared before the comparison, so that a refused frame leaves nothing behind for the next one.
  hashA_ = FNV_OFFSET;
  hashB_ = 0;
  sum_ = 0;
  samples_ = 0;
  maxValue_ = maxValue;
  for (const Seen& earlier : frames_) {
    if (earlier.hashA != frame.hashA || earlier.hashB != frame.hashB) continue;
    error = name + ": the same frame as " + (earlier.dark == dark ? "" : std::string("the dark frame ")) +
            earlier.name + "; real frames differ by their noise, so one is listed twice";
    return false;
  }
  frames_.push_back(std::move(frame));
  return true;
}

// The list must not be empty, or size() - 1 wraps round. Four levels give index 1, the lower
// middle.
double FrameListChecks::MedianLevel(const std::vector<const Seen*>& list) {
  std::vector<double> levels;
  for (const Seen* frame : list) levels.push_back(frame->level);
  const std::size_t middle = (levels.size() - 1) / 2;
  std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(middle), levels.end());
  return levels[middle];
}

// Levels 100, 101, 150, 151 give steps 1, 49, 1: the median is 1 and the result about 1.05, so the
// single jump does not count.
double FrameListChecks::LevelJitter(const std::vector<const Seen*>& list) {
  if (list.size() < 3) return 0;
  std::vector<double> steps;
  for (std::size_t i = 1; i < list.size(); ++i) steps.push_back(std::fabs(list[i]->level - list[i - 1]->level));
  const std::size_t middle = (steps.size() - 1) / 2;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(middle), steps.end());
  // The median absolute difference of two normal values is 0.954 spreads of one.
  return steps[middle] / 0.954;
}

bool FrameListChecks::CheckLevels(bool dark, std::string& error) const {
  std::vector<const Seen*> list, darks;
  for (const Seen& frame : frames_) {
    if (frame.dark == dark && (!dark || frame.darkGroup == darkGroup_)) list.push_back(&frame);
    if (frame.dark) darks.push_back(&frame);
  }
  if (list.size() < 2) return true;
  // Of two, the second is measured against the first; of more, each against the middle.
  const double listLevel = list.size() == 2 ? list[0]->level : MedianLevel(list);
  const std::vector<const Seen*>& darkList = dark ? list : darks;
  double allowance = 0;
  if (!darkList.empty()) {
    const double darkLevel = dark ? listLevel : MedianLevel(darks);
    allowance =
        std::max(DARK_DRIFT_FLOOR_DN, DARK_DRIFT_SHARE * std::fabs(darkLevel)) + JITTER_SPREADS * LevelJitter(darkList);
  }
  // With darks at 100 and flats at 1100 the light is 1000, which allows 200 either way.
  if (!dark && !darks.empty()) {
    allowance = std::max(allowance, FLAT_LEVEL_SHARE * std::fabs(listLevel - MedianLevel(darks)));
  } else if (!dark) {
    allowance = FLAT_LEVEL_SHARE * std::fabs(listLevel);
  }
  const Seen* farthest = nullptr;
  for (const Seen* frame : list) {
    if (farthest == nullptr || std::fabs(frame->level - listLevel) > std::fabs(farthest->level - listLevel)) {
      farthest = frame;
    }
  }
  if (std::fabs(farthest->level - listLevel) <= allowance) return true;
  error = farthest->name + ": level " + Level(farthest->level) + ", far from the " + ListName(dark) +
          " frames' level " + Level(listLevel) + ": a frame of another kind or exposure";
  return false;
}
