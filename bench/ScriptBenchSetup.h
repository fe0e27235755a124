// The production-line script that both norrithctl benchmarks run: cameras
// with room for the largest table, a table file for each, and the least
// transfers that writing and reading back such a table can take.
#pragma once

#include <cstddef>
#include <string>

struct ScriptBenchSetup {
  int cameras = 20;
  int entries = 8192;  // the simulated camera's largest table
  int delayMs = 1;     // per memory transfer

  // From the command line: [cameras] [entries].
  static ScriptBenchSetup FromArguments(int argc, char** argv) {
    ScriptBenchSetup setup;
    if (argc > 1) setup.cameras = std::stoi(argv[1]);
    if (argc > 2) setup.entries = std::stoi(argv[2]);
    return setup;
  }

  // 66 records and a marker per write; 67 records per read, after the count.
  std::size_t MinimumWrites() const { return (8u * static_cast<std::size_t>(entries) + 527) / 528; }
  std::size_t MinimumReadBack() const { return 1 + (8u * static_cast<std::size_t>(entries) + 535) / 536; }

  std::string Description() const {
    std::string text = "delay " + std::to_string(delayMs) + "\n";
    for (int id = 1; id <= cameras; ++id) {
      text += "camera " + std::to_string(id) + "\n  label Brimlet BX-" + std::to_string(id) +
              "\n  width 4096\n  height 4096\n  support 4\n  capacity " + std::to_string(entries) + "\nend\n";
    }
    return text;
  }

  static std::string TableName(int id) { return "table-" + std::to_string(id) + ".txt"; }

  // Distinct pixels, a different set for each camera.
  std::string Table(int id) const {
    std::string text;
    for (int i = 0; i < entries; ++i) {
      text += std::to_string(id + i / 64) + ", " + std::to_string(100 + i % 64 * 3) + ", 1, 1\r\n";
    }
    return text;
  }
};
