// Writes the map of a run with kept, found and dropped entries (argv[1]) and
// the entries it must show (argv[2]), one a line: "kept x y w h", "found KIND
// x y w h" or "dropped KIND x y w h", the kind as the legend names it.
#include <cstdio>
#include <fstream>
#include <string>

#include "finder/outputs/DefectMap.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: norrith_map_sample MAP.svg ENTRIES.txt\n");
    return 1;
  }
  FindResult result;
  result.analysis.width = 400;
  result.analysis.height = 300;
  result.analysis.maxValue = 65535;
  const DefectEntry kept{300, 40, 2, 2};
  const FoundDefect found[] = {{{50, 60, 1, 1}, FindKind::Hot, 9},
                               {{120, 200, 3, 3}, FindKind::Cluster, 12},
                               {{220, 0, 1, 300}, FindKind::Column, 8},
                               {{350, 250, 1, 1}, FindKind::Dead, 20}};
  const FoundDefect dropped[] = {{{80, 150, 1, 1}, FindKind::Bright, 7}, {{250, 100, 4, 4}, FindKind::Noisy, 6.5}};
  result.plan.table.Store(kept);
  for (const FoundDefect& f : found) {
    result.plan.table.Store(f.rect);
    result.plan.added.push_back(f);
  }
  for (const FoundDefect& f : dropped) result.plan.dropped.push_back({f, "over the budget"});
  result.plan.budget = 4ull * 6;

  std::ofstream(argv[1], std::ios::binary) << DrawDefectMap(result);
  std::ofstream entries(argv[2], std::ios::binary);
  const auto line = [&](const std::string& role, const char* kind, const DefectEntry& e) {
    entries << role << (kind ? std::string(" ") + kind : "") << " " << e.x << " " << e.y << " " << e.width << " "
            << e.height << "\n";
  };
  line("kept", nullptr, kept);
  for (const FoundDefect& f : found) line("found", FindKindName(f.kind), f.rect);
  for (const FoundDefect& f : dropped) line("dropped", FindKindName(f.kind), f.rect);
  return entries ? 0 : 1;
}
