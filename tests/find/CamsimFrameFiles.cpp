/*
 * Spells numbered frame paths and joins them into one string of dark, then flat, options.
 */
#include "tests/find/CamsimFrameFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

std::string FrameName(const char* kind, int number, const char* extension) {
  char name[48];
  // A path longer than 47 characters is cut short, not written past the buffer.
  std::snprintf(name, sizeof name, "frames\\%s-%03d.%s", kind, number, extension);
  return name;
}

std::string FrameListArguments(int frames, const char* extension) {
  std::string arguments;
  for (const char* kind : {"dark", "flat"}) {
    // Only the first option finds the string empty; zero frames give "--dark --flat".
    arguments += std::string(arguments.empty() ? "--" : " --") + kind;
    for (int i = 1; i <= frames; ++i) arguments += " " + FrameName(kind, i, extension);
  }
  return arguments;
}
