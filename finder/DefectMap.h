// The map of a run as an SVG picture: the sensor to scale with every entry
// drawn magnified enough to be seen, coloured by kind, each with a tooltip
// (its line, kind and severity); the dropped finds on a second sensor
// outline beside it; dust shadows as dashed outlines; a legend.
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "finder/DustShadows.h"
#include "finder/FindPlan.h"

std::string DrawDefectMap(std::uint32_t width, std::uint32_t height, const FindPlan& plan,
                          const std::vector<DustShadow>& shadows = {});
