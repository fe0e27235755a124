// The largest frame side the readers accept. Defect table fields are 16-bit,
// so no wider sensor can be described; the bound also keeps every size
// computation far from overflow.
#pragma once

#include <cstdint>

#include "defects/DefectTable.h"

constexpr std::uint32_t MAX_FRAME_SIDE = MAX_DEFECT_LENGTH;
