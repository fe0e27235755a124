// Descriptions of simulated cameras for the dialog tests.
#pragma once

#include <string>

// One camera block; `extra` lines go inside it (locked, count, defect ...).
inline std::string CameraBlock(unsigned id, const std::string& label = "Brimlet BX-2048", unsigned width = 2048,
                               unsigned height = 1536, unsigned capacity = 256, const std::string& extra = "",
                               unsigned support = 4) {
  return "camera " + std::to_string(id) + "\n  label " + label + "\n  width " + std::to_string(width) + "\n  height " +
         std::to_string(height) + "\n  support " + std::to_string(support) + "\n  capacity " +
         std::to_string(capacity) + "\n" + extra + "end\n";
}

inline std::string NoCameras() { return "# no camera attached\n"; }
