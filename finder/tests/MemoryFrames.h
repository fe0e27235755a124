// Frames held in memory under file names, opened as the command opens files:
// a test can make any of them differ in size or full scale, or fail in a row.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "finder/frames/FrameReader.h"
#include "finder/tests/SyntheticSensor.h"

struct MemoryFrame {
  FrameFormat format;
  std::vector<std::uint16_t> pixels;
  std::uint32_t failAtRow = 0xFFFFFFFFu;               // ReadRow fails from this row on
  std::vector<std::vector<std::uint16_t>> laterPages;  // a stack's frames after the first
};

class MemoryFrames {
 public:
  // The sensor's frame, whole.
  void Add(const std::string& name, const SyntheticSensor& sensor, bool flat, std::uint32_t index);
  // The sensor's frame as the next page of the stack `name` (added first).
  void AddPage(const std::string& name, const SyntheticSensor& sensor, bool flat, std::uint32_t index);
  MemoryFrame& operator[](const std::string& name) { return frames_[name]; }

  // Opens the frames by name; anything else fails with "no such file".
  FrameOpener Opener() const;

 private:
  std::map<std::string, MemoryFrame> frames_;
};
