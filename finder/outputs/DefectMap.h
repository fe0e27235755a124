// The map of a run as an SVG picture: the sensor to scale with every entry
// drawn magnified enough to be seen, coloured by kind, each with a tooltip
// (its line, kind and severity), coordinate ticks on its edges; the dropped
// finds on a second sensor outline below it; dust shadows as dashed
// outlines; a legend.
#pragma once

#include <string>

#include "finder/result/FindResult.h"

std::string DrawDefectMap(const FindResult& result);
