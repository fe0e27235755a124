// find's progress on standard error. On a console: one line rewritten in
// place (the phase, the frames read of all the run's, and the time left
// reading frames once a frame has been timed), cleared by End. Elsewhere,
// when asked for: one line as each phase begins, with the time since the
// start, for a log.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "finder/FindProgress.h"

enum class ProgressForm { InPlace, PerPhase };

class ProgressLine : public FindProgress {
 public:
  // seconds: a steady clock; the process's when not given.
  ProgressLine(std::ostream& err, ProgressForm form, std::function<double()> seconds = {});

  void Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) override;
  // Clears the console line; a log's lines stay.
  void End();

 private:
  std::ostream& err_;
  ProgressForm form_;
  std::function<double()> seconds_;
  double start_ = 0, lastDrawn_ = -1;
  std::optional<FindPhase> phase_;
  std::size_t shown_ = 0;  // characters of the line on the console

  void Draw(FindPhase phase, std::size_t framesRead, std::size_t framesTotal, double now);
};

// "dark frames", "flat frames", "analysis", "table".
const char* FindPhaseName(FindPhase phase);
