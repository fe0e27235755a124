// Shadows of dust on the sensor's window or the lens, found in a flat's
// relative residual (response / smooth surface - 1) and divided out of it,
// so that they give no entry and the pixels under them are judged against
// the shadowed light.
//
// The rule, by what dust is rather than by how gently it falls: a pixel
// defect is small and independent of its neighbours; a dust shadow is an
// optical shadow, a connected region that is
// - wide: its 4 x 4 block medians lie below the light's level around them
//   (the median of the 5 x 5 super-blocks of 64 x 64 pixels around, so that
//   shading left over hundreds of pixels, as a strong fall-off leaves in the
//   corners, is no shadow) by more than max(1 %, 6 spreads of such medians), and the part of it deeper than half
//   its depth, as medians of 3 x 3 windows, covers at least 36 pixels (a
//   disc about 7 pixels across). The largest cluster a table holds is 5 x 5,
//   whose 3 x 3 medians cover at most 21 pixels;
// - shallow: at most 35 % deep, as medians of 7 x 7 windows, which no pixel,
//   line or cluster up to 3 x 3 moves. Dust on glass dims the light; it does
//   not put it out.
// Its rim may fall over many pixels or over two, and it may be a disc, a
// ring (a lit centre inside a dark annulus), a shadow cut by the sensor's
// edge, or several overlapping: each pixel's shade is the median of its
// 3 x 3 window, which follows a sharp rim, never deeper than the shadow's
// own depth; pixels that stand out of both their opposite neighbours (a
// defect, or a line running along a rim) are left out of those windows. A dead pixel, a dead cluster or a line inside
// or on a shadow is therefore still found against the shadowed light, with its own rectangle. Overlapping shadows make
// one region, divided out as one but reported shadow by shadow: its part deeper than a quarter of its depth (as medians
// of 7 x 7 windows, which a shallow shadow's noise does not fray) is a union
// of discs, each a peak of the distance to that part's edge (the sensor's
// border is no edge); a peak that dips by at least 1.2 pixels and 6 % of
// its height before it meets a higher one, and stands at least half as high
// as the highest, is a shadow of its own (two discs of which one is less
// than half as wide as the other are reported as one). A part
// enclosing 36 pixels or more is a ring, one shadow.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/analysis/DustShadow.h"

// Finds the shadows and divides each out of relative, in place.
std::vector<DustShadow> RemoveDustShadows(std::vector<float>& relative, std::uint32_t width, std::uint32_t height);
