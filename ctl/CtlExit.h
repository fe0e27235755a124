// Exit statuses of norrithctl, for scripts to act on.
#pragma once

enum CtlExit : int {
  CTL_EXIT_SUCCESS = 0,
  CTL_EXIT_USAGE = 1,           // wrong usage
  CTL_EXIT_REFUSED_INPUT = 2,   // a line of the table (or the input) refused
  CTL_EXIT_NO_CAMERA = 3,       // no usable camera, or no library
  CTL_EXIT_UNREACHABLE = 4,     // the camera could not be reached
  CTL_EXIT_DATA_REFUSED = 5,    // the camera refused the data: the library said STATUS_FORMAT_REFUSED
  CTL_EXIT_VERIFY_FAILED = 6,   // the read-back differs from what was written
  // A result or backup that could not be saved: standard output, a file, or
  // the backup before a change (then the camera is left as it was). Not wrong
  // usage: the same command can succeed once the disk or pipe takes it.
  CTL_EXIT_OUTPUT_FAILED = 7,
  CTL_EXIT_OUT_OF_MEMORY = 8,   // an allocation failed: the command was stopped
};
