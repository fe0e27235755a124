// Shadows of dust on the sensor's window or the lens, found in a flat's
// relative residual (response / smooth surface - 1) and divided out of it,
// so that they give no entry and the pixels under them are judged against
// the shadowed light.
//
// The rule: a region is a dust shadow when it is
// - wide: its medians of 8 x 8 blocks lie below the light's level by more
//   than max(1 %, 6 spreads of such medians), over at least 16 pixels
//   across. A block's median cannot be moved by fewer than half its
//   pixels, so no pixel, line or cluster up to 5 x 5 makes such a region;
// - shallow: at most 30 % deep at its deepest block median. Dust on glass
//   dims the light; it does not put it out;
// - smooth: its depth, as medians of 9 x 9 windows every 2 pixels, falls by
//   at most 70 % of the depth from one window to the next (a dust shadow's
//   rim is blurred over several pixels; a hard edge drops all at once).
// Its level is taken from those medians, which a small deep cluster inside
// it moves by little: the cluster stays a defect against the shadowed light.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/FindResult.h"

// Finds the shadows and divides each out of relative, in place.
std::vector<DustShadow> RemoveDustShadows(std::vector<float>& relative, std::uint32_t width, std::uint32_t height);
