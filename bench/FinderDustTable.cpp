// The finder benchmark's dust table: for each kind of dust shadow, on a
// monochrome and a colour (RGGB) sensor of 1024 x 768 with 8 dark and 8 flat
// frames from the finder tests' synthetic sensor, the shadows planted and
// reported, the reported ones that lie on a planted one (found), and the
// entries that are no planted defect (false). Each shadow has a dead pixel
// and, when 30 pixels or more across, a dead 3 x 3 cluster inside it; a weak
// column crosses the first one. Those must all be found exactly.
#include "bench/FinderDustTable.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "finder/tests/FindingSupport.h"

namespace {

struct DustKind {
  const char* name;
  double minDiameter, maxDiameter, minDepth, maxDepth, rim;  // rim 0: soft
  bool ring;
  bool overlapping;  // in pairs, each pair one region
  bool edge;         // centres on the sensor's edges
};

constexpr DustKind KINDS[] = {
    {"soft", 30, 80, 0.03, 0.15, 0, false, false, false},
    {"sharp disc (2-3 px rim)", 40, 80, 0.05, 0.15, 2.5, false, false, false},
    {"ring", 50, 90, 0.05, 0.12, 2.5, true, false, false},
    {"edge-cut", 40, 80, 0.05, 0.15, 2.5, false, false, true},
    {"overlapping pair", 40, 60, 0.05, 0.10, 2.5, false, true, false},
    {"speck (8-15 px)", 8, 15, 0.10, 0.30, 1.5, false, false, false},
};

constexpr std::uint32_t WIDTH = 1024, HEIGHT = 768;
constexpr int SHADOWS = 6;

double Uniform(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<double>(state >> 11) / 9007199254740992.0;
}

struct Row {
  int planted = 0, reported = 0, found = 0, falseEntries = 0, defects = 0, defectsFound = 0;
};

Row Measure(const DustKind& kind, ColourFilter filter, std::uint64_t seed, bool verbose) {
  SensorModel model = SmallSensor(seed);
  model.width = WIDTH;
  model.height = HEIGHT;
  model.prnu = 0.01;
  model.filter = filter;
  std::uint64_t state = seed * 977 + 1;
  std::vector<PlantedDefect> planted;
  // On a 3 x 2 grid of cells, one shadow (or pair) a cell.
  for (int i = 0; i < SHADOWS; ++i) {
    DustShadowModel d;
    d.diameter = kind.minDiameter + (kind.maxDiameter - kind.minDiameter) * Uniform(state);
    d.depth = kind.minDepth + (kind.maxDepth - kind.minDepth) * Uniform(state);
    d.rim = kind.rim;
    d.ring = kind.ring;
    const double cellX = WIDTH / 3.0, cellY = HEIGHT / 2.0;
    d.x = cellX * (i % 3 + 0.3 + 0.4 * Uniform(state));
    d.y = cellY * (i / 3 + 0.3 + 0.4 * Uniform(state));
    if (kind.edge) {
      // Alternately on the top or bottom edge, a third to two thirds inside.
      const double inside = d.diameter * (0.35 + 0.3 * Uniform(state));
      d.y = i / 3 == 0 ? inside - d.diameter / 2 : HEIGHT - inside + d.diameter / 2;
    }
    model.shadows.push_back(d);
    if (kind.overlapping) {
      DustShadowModel e = d;
      e.x += d.diameter * 0.45;
      e.y += d.diameter * 0.2;
      e.depth = kind.minDepth + (kind.maxDepth - kind.minDepth) * Uniform(state);
      model.shadows.push_back(e);
    }
    // A defect inside: on a ring's dark annulus, else near the centre.
    const double r = kind.ring ? d.diameter * 0.37 : std::min(4.0, d.diameter / 6);
    const double cx = d.x + (kind.edge ? 0 : r), cy = kind.edge ? (i / 3 == 0 ? 3.0 : HEIGHT - 4.0) : d.y;
    planted.push_back({{static_cast<std::int32_t>(std::lround(cx)), static_cast<std::int32_t>(std::lround(cy)), 1, 1},
                       PlantKind::Dead, 0});
    if (d.diameter >= 30 && !kind.edge) {
      planted.push_back({{static_cast<std::int32_t>(std::lround(d.x - r - 4)),
                          static_cast<std::int32_t>(std::lround(d.y - 1)), 3, 3},
                         PlantKind::Dead, 0});
    }
  }
  const DustShadowModel& first = model.shadows.front();
  planted.push_back({{static_cast<std::int32_t>(std::lround(first.x)) + 7, 0, 1, static_cast<std::int32_t>(HEIGHT)},
                     PlantKind::Weak, 12});
  const SyntheticSensor sensor(model, planted);
  const Analysed run = AnalyzeSensor(sensor, 8, 8);
  Row row;
  row.planted = SHADOWS * (kind.overlapping ? 2 : 1);
  if (!run.ok) {
    std::printf("  %s: refused: %s\n", kind.name, run.error.c_str());
    return row;
  }
  row.reported = static_cast<int>(run.report.shadows.size());
  for (const DustShadow& s : run.report.shadows) {
    bool on = false;
    for (const DustShadowModel& d : model.shadows) on = on || std::hypot(s.x - d.x, s.y - d.y) < d.diameter / 2 + 4;
    row.found += on ? 1 : 0;
  }
  row.defects = static_cast<int>(planted.size());
  for (const FoundDefect& f : run.report.finds) {
    bool exact = false;
    for (const PlantedDefect& p : planted) exact = exact || p.rect == f.rect;
    row.defectsFound += exact ? 1 : 0;
    row.falseEntries += exact ? 0 : 1;
    if (verbose && !exact) std::printf("    false: %s %s\n", EntryText(f.rect).c_str(), FindKindName(f.kind));
  }
  if (verbose) {
    for (const PlantedDefect& p : planted) {
      bool exact = false;
      for (const FoundDefect& f : run.report.finds) exact = exact || p.rect == f.rect;
      if (!exact) std::printf("    missed: %s\n", EntryText(p.rect).c_str());
    }
  }
  return row;
}

}  // namespace

void PrintDustTable(bool verbose) {
  std::printf("dust: %u x %u, 8 dark + 8 flat frames, %d shadows a kind (pairs: %d regions of 2)\n", WIDTH, HEIGHT,
              SHADOWS, SHADOWS);
  std::printf("  %-26s %-11s %7s %8s %5s %6s %15s\n", "kind", "sensor", "planted", "reported", "found", "false",
              "defects found");
  for (const DustKind& kind : KINDS) {
    for (ColourFilter filter : {ColourFilter::None, ColourFilter::RGGB}) {
      const Row row = Measure(kind, filter, 41, verbose);
      std::printf("  %-26s %-11s %7d %8d %5d %6d %9d of %d\n", kind.name,
                  filter == ColourFilter::None ? "monochrome" : "RGGB", row.planted, row.reported, row.found,
                  row.falseEntries, row.defectsFound, row.defects);
    }
  }
  std::printf("\n");
}
