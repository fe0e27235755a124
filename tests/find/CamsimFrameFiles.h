// The files a find test works with: the frames camsim writes into
// "frames\", named as it names them, and any file read back whole.
#pragma once

#include <string>

// frames\dark-001.pgm and so on: the name camsim gives frame `number` of a kind.
std::string FrameName(const char* kind, int number, const char* extension = "pgm");
// "--dark frames\dark-001.pgm ... --flat frames\flat-001.pgm ...": `frames` of each kind.
std::string FrameListArguments(int frames, const char* extension = "pgm");
