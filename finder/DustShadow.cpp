/*
 * Words one shadow as a single line, with position and diameter rounded to whole pixels and depth
 * as a percentage.
 */
#include "finder/DustShadow.h"

#include <cmath>
#include <cstdio>

std::string DustShadowText(const DustShadow& shadow) {
  char text[96];
  std::snprintf(text, sizeof text, "shadow at %ld, %ld, %.0f pixels across, %.3g %% deep", std::lround(shadow.x),
                std::lround(shadow.y), shadow.diameter, 100.0 * shadow.depth);
  return text;
}
