// A shadow of dust found in the flats and divided out of them: no entry,
// but reported so that the window or the lens is cleaned.
#pragma once

struct DustShadow {
  double x = 0, y = 0;  // centre, pixels
  double diameter = 0;  // of the part deeper than half its depth (overlapping: a quarter), pixels
  double depth = 0;     // fraction of the light at its deepest
};
