// The largest frame side the readers accept. Defect table fields are 16-bit,
// so no wider sensor can be described; the bound also keeps every size
// computation far from overflow.
#pragma once

#include <cstdint>

constexpr std::uint32_t kMaxFrameSide = 65535;
