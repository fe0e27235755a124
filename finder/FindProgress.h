// What a long find run tells whoever waits for it, and how they stop it.
#pragma once

#include <cstddef>

enum class FindPhase { DarkFrames, FlatFrames, Analysis, Table };

class FindProgress {
 public:
  virtual ~FindProgress() = default;
  // At the start of each phase and after each frame: frames read so far of
  // all the run's frames, dark and flat.
  virtual void Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) = 0;
  // Asked between rows and between phases; true ends the run, with nothing
  // written, as FIND_CANCELLED.
  virtual bool StopRequested() { return false; }
};
