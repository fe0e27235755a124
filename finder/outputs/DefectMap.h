// The map of a run as an SVG picture: the sensor to scale with every entry
// drawn magnified enough to be seen, coloured by kind, each with a tooltip
// (its line, kind and severity), coordinate ticks on its edges; the dropped
// finds on a second sensor outline below it; dust shadows as dashed
// outlines; a legend.
#pragma once

#include <string>

#include "finder/result/FindResult.h"

std::string DrawDefectMap(const FindResult& result);

// verify's map: the table's entries pale and dashed, each defect that
// remains coloured by its side of the table (inside an entry: the camera did
// not mask it; outside: the table misses it), the dust shadows, a legend.
// result.verify must be set.
std::string DrawVerifyMap(const FindResult& result);
