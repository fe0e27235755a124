/*
 * Sizes the deviation histogram from the threshold.
 */
#include "finder/analysis/Distributions.h"

#include <algorithm>
#include <cmath>

// 5.2 gives 11, 4 gives 10; the cap holds it to 2000.
double DeviationRange(double threshold) { return std::max(10.0, std::ceil(2.0 * std::min(threshold, 1000.0))); }
