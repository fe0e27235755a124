// `norrithctl find`'s command line as the report shows it: the command's own
// words, or the words that ask for a request the find dialog made. Each word
// is quoted as a Windows command line is read back into words, so the line
// can be run again as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "finder/request/FindRequest.h"

// "norrithctl find" (or the command named) and the words, each quoted where it must be.
std::string FindCommandLine(const std::vector<std::string>& words, const char* command = "find");

// The words that ask find for the request's frames, conditions of use,
// colour filter and threshold, and for camera `cameraId` unless 0; not its
// outputs, which are the caller's to name.
std::vector<std::string> FindRequestWords(const FindRequest& request, std::uint32_t cameraId);
