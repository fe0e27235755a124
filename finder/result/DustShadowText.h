// A dust shadow in the words of the summary and the map.
#pragma once
#include <string>

#include "finder/analysis/DustShadow.h"

// "shadow at X, Y, D pixels across, P % deep".
std::string DustShadowText(const DustShadow& shadow);
