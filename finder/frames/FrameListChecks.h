// Frames a hurried user lists wrongly: the same frame twice (the same file
// added again, links to one file), or a frame of another kind or exposure in
// a list (a dark among the flats). Real frames never repeat exactly: their
// noise differs. Each frame is seen row by row as it is read, and leaves only
// its fingerprint and its level behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FrameListChecks {
 public:
  // How far a frame's level may lie from its list's before it is refused.
  // In the dark list: a share of the level for the drift of a sensor that
  // warms through a series (never below a few DN), and a multiple of the
  // list's own jitter: the spread of the level from one frame to the next,
  // read in the order given, so that another exposure's frames, together at
  // one end or alone in the middle, do not widen it, while a steady drift
  // does. Dark current grows about 10 % a degree, and darks are mostly
  // offset: 1 % of the level is a degree's warming of darks whose dark
  // signal is a tenth of their level. An exposure twice as long adds its
  // whole dark signal again. In the flat list: a share of the flats' light
  // (their level above the darks'), never below the dark list's allowance;
  // a 20% step in exposure is refused, the flicker of a light source is not.
  static constexpr double DARK_DRIFT_SHARE = 0.01;
  static constexpr double DARK_DRIFT_FLOOR_DN = 2.0;
  static constexpr double JITTER_SPREADS = 6.0;
  static constexpr double FLAT_LEVEL_SHARE = 0.2;

  void AddRow(const std::uint16_t* row, std::uint32_t width);
  // Ends the frame read since the last EndFrame: false, with error, when its
  // content equals an earlier frame's. name: the file, with the page of a stack.
  bool EndFrame(const std::string& name, bool dark, std::uint32_t maxValue, std::string& error);
  // After a list is read: false, with error, naming the frame whose level is
  // far from the rest of its list.
  bool CheckLevels(bool dark, std::string& error) const;
  // Dark frames read from here on are a list of their own: another exposure
  // of a series, whose level differs from the last group's by design.
  void StartDarkGroup() { ++darkGroup_; }

 private:
  struct Seen {
    std::string name;
    bool dark;
    int darkGroup;  // of a dark frame: the exposure group it was read in
    std::uint64_t hashA, hashB;
    double level;
  };
  // The middle level of a list (the lower of the two middle ones).
  static double MedianLevel(const std::vector<const Seen*>& list);
  // The spread of a list's level from one frame to the next, from the
  // differences of frames read one after the other; 0 for fewer than 3.
  static double LevelJitter(const std::vector<const Seen*>& list);

  std::vector<Seen> frames_;
  std::uint32_t maxValue_ = 0;
  int darkGroup_ = 0;
  // The frame being read.
  std::uint64_t hashA_ = 14695981039346656037ull;
  std::uint64_t hashB_ = 0;
  double sum_ = 0;
  std::size_t samples_ = 0;
};
