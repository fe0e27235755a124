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
#include <cstdlib>
#include <string>
#include <vector>

#include "finder/result/DustShadowText.h"
#include "finder/tests/FindingSupport.h"

namespace {

struct DustKind {
  const char* name;
  double minDiameter, maxDiameter, minDepth, maxDepth, rim;  // rim 0: soft
  bool ring;
  bool overlapping;  // in pairs, each pair one region, each shadow reported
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
                       PlantKind::Dead,
                       0});
    if (d.diameter >= 30 && !kind.edge) {
      planted.push_back(
          {{static_cast<std::int32_t>(std::lround(d.x - r - 4)), static_cast<std::int32_t>(std::lround(d.y - 1)), 3, 3},
           PlantKind::Dead,
           0});
    }
  }
  const DustShadowModel& first = model.shadows.front();
  planted.push_back({{static_cast<std::int32_t>(std::lround(first.x)) + 7, 0, 1, static_cast<std::int32_t>(HEIGHT)},
                     PlantKind::Weak,
                     12});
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

// The 20-megapixel case: a 5472 x 3648 sensor with strong fall-off (half
// the light lost in the corners), 16 dark and 16 flat frames, 12 shadows
// (sharp discs, the smallest 50 pixels across and 6 % deep with a 3-pixel
// rim; rings; specks) with a dead pixel in each, random defects of 8 noise
// units, and faint full-height columns offset by 15 and 30 DN; amplifier
// glow of 300 DN in the top left corner and row noise of 4 DN a frame.
void PrintLargeDustRun(bool verbose) {
  std::printf(
      "dust at 20 megapixels: 5472 x 3648, 16 dark + 16 flat frames, fall-off 50 %%, glow 300 DN, row noise 4 DN, "
      "12 shadows\n");
  for (ColourFilter filter : {ColourFilter::None, ColourFilter::RGGB}) {
    SensorModel model = SmallSensor(77);
    model.width = 5472;
    model.height = 3648;
    model.prnu = 0.01;
    model.falloff = 0.5;
    model.glow = 300;
    model.rowNoise = 4;
    model.filter = filter;
    std::uint64_t state = 4242;
    std::vector<PlantedDefect> planted;
    for (int i = 0; i < 12; ++i) {
      DustShadowModel d;
      d.x = 5472.0 / 4 * (i % 4 + 0.3 + 0.4 * Uniform(state));
      d.y = 3648.0 / 3 * (i / 4 + 0.3 + 0.4 * Uniform(state));
      d.rim = 2 + Uniform(state);
      if (i == 0) {
        d.diameter = 50, d.depth = 0.06, d.rim = 3;
      } else if (i % 3 == 1) {
        d.diameter = 50 + 40 * Uniform(state), d.depth = 0.05 + 0.07 * Uniform(state), d.ring = true;
      } else if (i % 3 == 2) {
        d.diameter = 8 + 7 * Uniform(state), d.depth = 0.1 + 0.2 * Uniform(state), d.rim = 1.5;
      } else {
        d.diameter = 40 + 60 * Uniform(state), d.depth = 0.05 + 0.1 * Uniform(state);
      }
      model.shadows.push_back(d);
      planted.push_back(
          {{static_cast<std::int32_t>(std::lround(d.x + 1)), static_cast<std::int32_t>(std::lround(d.y)), 1, 1},
           PlantKind::Dead,
           0});
    }
    // Faint columns of 15 and 30 DN (0.75 and 1.5 read noise), one on each
    // of a mosaic's column phases.
    const std::int32_t faint = 2000, fainter = 3001;
    planted.push_back({{faint, 0, 1, 3648}, PlantKind::Offset, 0.75});
    planted.push_back({{fainter, 0, 1, 3648}, PlantKind::Offset, 1.5});
    for (const PlantedDefect& p : PlaceDefects(
             model, {{PlantKind::Hot, 8, 1, 1, 40}, {PlantKind::Weak, 8, 1, 1, 20}, {PlantKind::Bright, 8, 1, 1, 10}},
             99)) {
      bool apart = std::abs(p.rect.x - faint) > 2 && std::abs(p.rect.x - fainter) > 2;
      for (const DustShadowModel& d : model.shadows) apart = apart && std::hypot(p.rect.x - d.x, p.rect.y - d.y) > 4;
      if (apart) planted.push_back(p);
    }
    const SyntheticSensor sensor(model, planted);
    const Analysed run = AnalyzeSensor(sensor, 16, 16);
    if (!run.ok) {
      std::printf("  refused: %s\n", run.error.c_str());
      continue;
    }
    int exact = 0, falseEntries = 0, found = 0;
    for (const FoundDefect& f : run.report.finds) {
      bool hit = false;
      for (const PlantedDefect& p : planted) hit = hit || p.rect == f.rect;
      exact += hit ? 1 : 0;
      falseEntries += hit ? 0 : 1;
      if (verbose && !hit) std::printf("    false: %s %s\n", EntryText(f.rect).c_str(), FindKindName(f.kind));
    }
    // Each planted shadow's kind (0 disc, 1 ring, 2 speck, by the order
    // above) and whether a reported one lies on it.
    int kindPlanted[3] = {}, kindReported[3] = {};
    for (std::size_t k = 0; k < model.shadows.size(); ++k) {
      const DustShadowModel& d = model.shadows[k];
      const int kind = k % 3 == 1 ? 1 : k % 3 == 2 ? 2 : 0;
      ++kindPlanted[kind];
      bool reported = false;
      for (const DustShadow& s : run.report.shadows)
        reported = reported || std::hypot(s.x - d.x, s.y - d.y) < d.diameter / 2 + 4;
      kindReported[kind] += reported ? 1 : 0;
    }
    for (const DustShadow& s : run.report.shadows) {
      bool on = false;
      for (const DustShadowModel& d : model.shadows) on = on || std::hypot(s.x - d.x, s.y - d.y) < d.diameter / 2 + 4;
      found += on ? 1 : 0;
      if (verbose && !on) std::printf("    shadow on no planted one: %s\n", DustShadowText(s).c_str());
    }
    bool column = false, column30 = false;
    for (const FoundDefect& f : run.report.finds) {
      column = column || f.rect == planted[12].rect;
      column30 = column30 || f.rect == planted[13].rect;
    }
    if (verbose) {
      for (const PlantedDefect& p : planted) {
        bool hit = false;
        for (const FoundDefect& f : run.report.finds) hit = hit || p.rect == f.rect;
        if (!hit) std::printf("    missed: %s\n", EntryText(p.rect).c_str());
      }
    }
    std::printf(
        "  %-11s planted %zu, found exactly %d, false %d, shadows reported %zu (%d on a planted one), faint columns: 15 DN %s, 30 DN %s\n",
        filter == ColourFilter::None ? "monochrome" : "RGGB", planted.size(), exact, falseEntries,
        run.report.shadows.size(), found, column ? "found" : "not found", column30 ? "found" : "not found");
    std::printf("  %-11s shadows reported of planted: discs %d of %d, rings %d of %d, specks %d of %d\n", "",
                kindReported[0], kindPlanted[0], kindReported[1], kindPlanted[1], kindReported[2], kindPlanted[2]);
  }
  std::printf("\n");
}

void PrintDustTable(bool verbose) {
  std::printf(
      "dust: %u x %u, 8 dark + 8 flat frames, %d shadows a kind (pairs: %d regions of 2, each shadow to be reported)\n",
      WIDTH, HEIGHT, SHADOWS, SHADOWS);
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
