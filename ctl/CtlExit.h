// Exit statuses of norrithctl, for scripts to act on.
#pragma once

#include <cstddef>
#include <iterator>

enum CtlExit : int {
  CTL_EXIT_SUCCESS = 0,
  CTL_EXIT_USAGE = 1,
  CTL_EXIT_REFUSED_INPUT = 2,  // a line of the table (or the input) refused
  CTL_EXIT_NO_CAMERA = 3,      // no usable camera, or no library
  CTL_EXIT_UNREACHABLE = 4,
  CTL_EXIT_DATA_REFUSED = 5,  // the library said STATUS_FORMAT_REFUSED
  CTL_EXIT_VERIFY_FAILED = 6,
  // A result or backup that could not be saved: standard output, a file, or
  // the backup before a change (then the camera is left as it was). Not wrong
  // usage: the same command can succeed once the disk or pipe takes it.
  CTL_EXIT_OUTPUT_FAILED = 7,
  CTL_EXIT_OUT_OF_MEMORY = 8,  // an allocation failed: the command was stopped
  // verify: frames taken with the correction on still show defects.
  CTL_EXIT_DEFECTS_REMAIN = 9,
};

// Every status with its meaning, in order: both READMEs' status tables list
// exactly these, each row beginning with these words (a test holds them to it).
struct CtlExitMeaning {
  CtlExit status;
  const char* meaning;
};
inline constexpr CtlExitMeaning CTL_EXIT_MEANINGS[] = {
    {CTL_EXIT_SUCCESS, "success"},
    {CTL_EXIT_USAGE, "wrong usage"},
    {CTL_EXIT_REFUSED_INPUT, "refused input"},
    {CTL_EXIT_NO_CAMERA, "no usable camera"},
    {CTL_EXIT_UNREACHABLE, "the camera could not be reached"},
    {CTL_EXIT_DATA_REFUSED, "the camera refused the data"},
    {CTL_EXIT_VERIFY_FAILED, "the read-back differs"},
    {CTL_EXIT_OUTPUT_FAILED, "an output could not be saved"},
    {CTL_EXIT_OUT_OF_MEMORY, "the program ran out of memory and stopped"},
    {CTL_EXIT_DEFECTS_REMAIN, "defects remain"},
};

constexpr bool CtlExitMeaningsInOrder() {
  for (std::size_t i = 0; i < std::size(CTL_EXIT_MEANINGS); ++i) {
    if (CTL_EXIT_MEANINGS[i].status != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(CtlExitMeaningsInOrder(), "every status once, in order, from 0");
