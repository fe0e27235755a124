#include "finder/frames/AvailableMemory.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#endif

#ifdef _WIN32

std::optional<std::uint64_t> AvailableMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  // A 32-bit process can hold no more than its address space leaves free,
  // whatever memory the machine has.
  return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

#else

std::optional<std::uint64_t> AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string name, unit;
    std::uint64_t kilobytes = 0;
    if (fields >> name >> kilobytes >> unit && name == "MemAvailable:" && unit == "kB") return kilobytes * 1024;
  }
  // Older kernels: free pages only, which leaves out what caches would yield.
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

#endif
