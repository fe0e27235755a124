// Groups the pixels marked DEFECT into 8-connected components, each one find:
// its bounding rectangle, its kind and its severity (the root of the sum of
// the squared severities of the detections it holds, so that defects with
// defective neighbours, which the camera cannot interpolate, rank higher).
#pragma once

#include <cstdint>
#include <vector>

#include "finder/Finds.h"
#include "finder/PixelMarks.h"

// Kinds: a single pixel takes the gravest kind found on it (stuck, dark/dead,
// hot, bright, noisy); a one-pixel-wide component holding a line detection
// along it is a column (row); anything else is a cluster. In key order.
std::vector<Find> GroupDetections(const PixelMarks& marks, std::uint32_t width, std::uint32_t height,
                                  const std::vector<PixelDetection>& pixels, const std::vector<LineDetection>& lines);
