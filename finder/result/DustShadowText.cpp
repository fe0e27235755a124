/*
 * Writes a dust shadow as one phrase, its centre and diameter rounded to whole pixels and its
 * depth a percentage.
 */
#include "finder/result/DustShadowText.h"

#include <cmath>
#include <cstdio>

#include "finder/result/FigureText.h"

std::string DustShadowText(const DustShadow& shadow) {
  char place[80];
  std::snprintf(place, sizeof place, "shadow at %ld, %ld, %.0f pixels across, ", std::lround(shadow.x),
                std::lround(shadow.y), shadow.diameter);
  return place + PercentText(shadow.depth) + " deep";
}
