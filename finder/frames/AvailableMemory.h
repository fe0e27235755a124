// The memory the machine can give a program now without paging: Windows'
// available physical memory, Linux's MemAvailable (free memory plus caches
// it can drop). Empty when the system cannot tell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

std::optional<std::uint64_t> AvailableMemoryBytes();

// How a run learns the figure; tests supply their own.
using AvailableMemoryQuery = std::function<std::optional<std::uint64_t>()>;
