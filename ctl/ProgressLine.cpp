/*
 * Turns progress reports into text on an error stream, either one console line redrawn in place or
 * one log line per phase. Each report reads the clock once, compares its phase with the previous
 * one, and then prints, draws or returns silently. Times shown count from the moment of
 * construction. The width of the last drawn line is kept so that the next draw, or the final
 * clearing, can blank it out.
 */
#include "ctl/ProgressLine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

constexpr double REDRAW_SECONDS = 0.1;  // a console line redrawn more often only costs time

double ProcessSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The limits are tested before rounding, so 89.6 gives "90 s" while 90 gives "2 min" (1.5 rounded
// away from zero).
std::string Duration(double seconds) {
  if (seconds >= 90) return std::to_string(static_cast<long long>(std::lround(seconds / 60))) + " min";
  if (seconds >= 10) return std::to_string(static_cast<long long>(std::lround(seconds))) + " s";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

const char* FindPhaseName(FindPhase phase) {
  switch (phase) {
    case FindPhase::DarkFrames:
      return "dark frames";
    case FindPhase::FlatFrames:
      return "flat frames";
    case FindPhase::Analysis:
      return "analysis";
    case FindPhase::Table:
      return "table";
  }
  return "";
}

ProgressLine::ProgressLine(std::ostream& err, ProgressForm form, std::function<double()> seconds)
    : err_(err), form_(form), seconds_(seconds ? std::move(seconds) : std::function<double()>(ProcessSeconds)) {
  start_ = seconds_();
}

void ProgressLine::Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) {
  const double now = seconds_();
  // phase_ is empty until the first report, so that report counts as the beginning of a phase too.
  const bool begins = phase_ != phase;
  phase_ = phase;
  if (form_ == ProgressForm::PerPhase) {
    if (!begins) return;
    err_ << "progress: " << FindPhaseName(phase) << ", " << framesRead << " of " << framesTotal
         << (framesTotal == 1 ? " frame" : " frames") << " read, at " << Duration(now - start_) << "\n"
         << std::flush;
    return;
  }
  // The last frame of a stack is always shown, so that no count stays behind.
  const bool stackDone = framesRead == framesTotal;
  if (begins || stackDone || lastDrawn_ < 0 || now - lastDrawn_ >= REDRAW_SECONDS) {
    Draw(phase, framesRead, framesTotal, now);
  }
}

void ProgressLine::End() {
  if (form_ != ProgressForm::InPlace || shown_ == 0) return;
  err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
  shown_ = 0;
}

void ProgressLine::Draw(FindPhase phase, std::size_t framesRead, std::size_t framesTotal, double now) {
  lastDrawn_ = now;
  std::string line = std::string("find: ") + FindPhaseName(phase) + ", " + std::to_string(framesRead) + " of " +
                     std::to_string(framesTotal) + (framesTotal == 1 ? " frame" : " frames") + " read";
  // No estimate at 0 frames, which would divide by zero, nor when none are left. With 3 of 12 read
  // after 6 s, each took 2 s and the 9 left give "18 s".
  if (framesRead > 0 && framesRead < framesTotal) {
    const double perFrame = (now - start_) / static_cast<double>(framesRead);
    line += ", about " + Duration(perFrame * static_cast<double>(framesTotal - framesRead)) + " of frames left";
  }
  const std::size_t width = line.size();
  // Blanks cover the tail of a longer line before this one; shown_ keeps the width without them.
  if (width < shown_) line += std::string(shown_ - width, ' ');
  err_ << '\r' << line << std::flush;
  shown_ = width;
}
