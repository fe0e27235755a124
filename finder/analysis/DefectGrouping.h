// Groups the detections into finds (table entries), each with its kind and
// severity (the root of the sum of the squared severities of the detections
// it holds, so that defects with defective neighbours, which the camera
// cannot interpolate, rank higher):
// - each line detection is an entry; segments of one line that touch or
//   overlap join, and so do neighbouring parallel lines that overlap. Lines
//   that cross stay apart: one rectangle around both would mask everything
//   between them;
// - the other defective pixels form 8-connected components, each its
//   bounding rectangle; a component that touches a line joins that line.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/analysis/Detections.h"
#include "finder/analysis/PixelMarks.h"

// Kinds: a single pixel takes the gravest kind found on it (stuck, dark/dead,
// hot, bright, noisy); a line one pixel wide is a column (row); anything
// else is a cluster. In key order, no two at one position.
std::vector<FoundDefect> GroupDetections(const PixelMarks& marks, std::uint32_t width, std::uint32_t height,
                                         const std::vector<PixelDetection>& pixels,
                                         const std::vector<LineDetection>& lines);
