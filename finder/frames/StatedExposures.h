// Dark frames grouped by the exposure their files state, for frames whose
// camera saved it with them: a TIFF page's exposure time tag.
#pragma once

#include <string>
#include <vector>

#include "finder/frames/FrameGroups.h"

// Appends to `groups` one group for each exposure stated, its files in the
// order given. False, with one line naming the file, for a file that cannot
// be read, that is no TIFF or has a page stating no exposure, or whose pages
// state different exposures: a file is read as one stack, so all its pages
// belong to one group.
bool GroupByStatedExposure(const std::vector<std::string>& paths, std::vector<DarkGroup>& groups, std::string& error);
