// Columns and rows whose pixels are offset together, found in the residual
// plane (each pixel minus its local background):
// - segments: at least MIN_LINE_SEGMENT pixels long, more than half of them
//   beyond 2 spreads on the same side, gaps of up to 4 pixels bridged, whose
//   mean stands out from both the pixels' spread and the lines' own fixed
//   pattern;
// - whole lines: a column's (row's) mean over its pixels not yet found,
//   against the median of its neighbours' means, beyond K spreads of such
//   differences (at least the spread a mean of that many pixels has), so
//   that a line slightly offset in every pixel is found though no pixel is.
//   A faint segment (its pixels do not stand out alone, so its ends are
//   vague) gives way to its whole line when that is found and the segment
//   is most of the line, or the rest of the line stands out by itself.
// Found lines are marked LINE and DEFECT.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/analysis/Detections.h"
#include "finder/analysis/NoiseFigures.h"
#include "finder/analysis/PixelMarks.h"

constexpr std::int32_t MIN_LINE_SEGMENT = 16;

void FindLines(const std::vector<float>& residual, std::uint32_t width, std::uint32_t height, double spread,
               double sigma, PixelMarks& marks, std::vector<LineDetection>& lines, LineSpreads& spreads);
