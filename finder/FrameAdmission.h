// Whether a run can take a frame file as its format says: the first frame
// not empty, within the table's sensors, within the memory free and of the
// sensor stated; every later one of the first one's size and full scale. A
// refusal is one line naming the file and both figures.
#pragma once

#include <cstddef>
#include <string>

#include "finder/frames/FrameReader.h"
#include "finder/request/FindRequest.h"

// exposureGroups: the dark frames' distinct exposures; two or more make a
// series, which needs memory of its own.
bool AdmitFirstFrame(const std::string& path, const FrameFormat& format, std::size_t exposureGroups,
                     const FindRequest& request, std::string& error);

bool AdmitLaterFrame(const std::string& path, const FrameFormat& format, const std::string& firstPath,
                     const FrameFormat& first, std::string& error);
