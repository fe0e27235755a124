/*
 * Turns marked pixels and detected lines into one ordered list of rectangular finds. Line segments
 * are merged into line groups first; the defective pixels outside lines then form components,
 * which take their severity and kind from the pixel detections. Only after that may components
 * touching a line be absorbed by it, since absorbing copies the severity gathered so far. What
 * remains of both is converted, sorted by position and cleared of one kind of key clash.
 */
#include "finder/analysis/DefectGrouping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Run {
  std::int32_t y, x0, x1;  // x1 inclusive
};

struct Group {
  // An empty box: the first Cover replaces all four bounds, whatever its coordinates.
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = std::numeric_limits<std::int32_t>::max();
  std::int32_t x1 = -1, y1 = -1;  // inclusive
  // Severities add as squares and the root is taken in ToFoundDefect, so 3 and 4 together give 5.
  double severitySquares = 0;
  // Stays -1 until a detection falls in the group; kinds of rank 0 still beat it.
  int pixelRank = -1;
  FindKind pixelKind = FindKind::Noisy;
  bool line = false, vertical = false;
  bool joined = false;  // a component that went into a line

  void Cover(std::int32_t ax0, std::int32_t ay0, std::int32_t ax1, std::int32_t ay1) {
    x0 = std::min(x0, ax0);
    y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1);
    y1 = std::max(y1, ay1);
  }
  // Takes over box and severity but no pixel kind, so a line keeps its flags; if the box grows
  // wider than one pixel, ToFoundDefect calls it a cluster.
  void Absorb(const Group& other) {
    Cover(other.x0, other.y0, other.x1, other.y1);
    severitySquares += other.severitySquares;
  }
};

// Gravest first.
int PixelRank(FindKind kind) {
  switch (kind) {
    case FindKind::Stuck:
      return 4;
    case FindKind::Dead:
      return 3;
    case FindKind::Hot:
      return 2;
    case FindKind::Bright:
      return 1;
    default:
      return 0;
  }
}

class UnionFind {
 public:
  explicit UnionFind(std::size_t n = 0) {
    for (std::size_t i = 0; i < n; ++i) parent_.push_back(i);
  }
  std::size_t Add() {
    parent_.push_back(parent_.size());
    return parent_.size() - 1;
  }
  std::size_t Root(std::size_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }
  void Join(std::size_t a, std::size_t b) {
    a = Root(a);
    b = Root(b);
    // The smaller index stays the root, so a set is represented by its earliest member and the
    // loops that pick out roots meet the sets in their original order.
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

// Lines: segments of one line that touch join, then parallel neighbours that overlap.
std::vector<Group> GroupLines(std::vector<LineDetection> lines) {
  // This order puts segments of one line next to each other by start, which the merge below relies
  // on, and neighbouring lines close enough for the pair scan to stop early.
  std::sort(lines.begin(), lines.end(), [](const LineDetection& a, const LineDetection& b) {
    if (a.vertical != b.vertical) return a.vertical;
    if (a.at != b.at) return a.at < b.at;
    return a.start < b.start;
  });
  std::vector<LineDetection> merged;
  std::vector<double> squares;
  for (const LineDetection& l : lines) {
    LineDetection* last = merged.empty() ? nullptr : &merged.back();
    // Ends are exclusive: a segment at 10 of length 5 joins one starting at 15, but not one at 16.
    if (last && last->vertical == l.vertical && last->at == l.at && l.start <= last->start + last->length) {
      // The maximum keeps a contained segment from shortening the line: 10 to 30 followed by 12 to
      // 15 stays 20 long.
      last->length = std::max(last->length, l.start + l.length - last->start);
      squares.back() += static_cast<double>(l.severity) * l.severity;
      continue;
    }
    merged.push_back(l);
    squares.push_back(static_cast<double>(l.severity) * l.severity);
  }

  UnionFind sets(merged.size());
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const LineDetection& a = merged[i];
    for (std::size_t j = i + 1; j < merged.size() && merged[j].vertical == a.vertical && merged[j].at <= a.at + 1;
         ++j) {
      const LineDetection& b = merged[j];
      // Parallel neighbours must share a position along their length: spans 0 to 9 and 10 to 19
      // meet only at a corner and stay apart.
      if (b.at == a.at + 1 && b.start < a.start + a.length && a.start < b.start + b.length) sets.Join(i, j);
    }
  }
  std::vector<Group> byRoot(merged.size());
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const LineDetection& l = merged[i];
    Group& g = byRoot[sets.Root(i)];
    g.line = true;
    g.vertical = l.vertical;
    if (l.vertical) {
      g.Cover(l.at, l.start, l.at, l.start + l.length - 1);
    } else {
      g.Cover(l.start, l.at, l.start + l.length - 1, l.at);
    }
    g.severitySquares += squares[i];
  }
  std::vector<Group> groups;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    if (sets.Root(i) == i) groups.push_back(byRoot[i]);
  }
  return groups;
}

// The line group holding pixel (x, y), or -1.
std::ptrdiff_t LineAt(const std::vector<Group>& lines, std::int32_t x, std::int32_t y) {
  // The first box wins. Columns sort before rows and never join them, so a pixel where the two
  // cross goes to the column's group.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Group& g = lines[i];
    if (x >= g.x0 && x <= g.x1 && y >= g.y0 && y <= g.y1) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The kind follows from the final shape: a line keeps its name only while one pixel wide, and a
// single pixel needs a detection of its own, or it is called a cluster.
FoundDefect ToFoundDefect(const Group& g) {
  FoundDefect f;
  f.rect = {g.x0, g.y0, g.x1 - g.x0 + 1, g.y1 - g.y0 + 1};
  f.severity = std::sqrt(g.severitySquares);
  if (g.line && g.vertical && f.rect.width == 1) {
    f.kind = FindKind::Column;
  } else if (g.line && !g.vertical && f.rect.height == 1) {
    f.kind = FindKind::Row;
  } else if (!g.line && f.rect.width == 1 && f.rect.height == 1 && g.pixelRank >= 0) {
    f.kind = g.pixelKind;
  } else {
    f.kind = FindKind::Cluster;
  }
  return f;
}

// The 8-connected components of the defective pixels outside lines, made of
// runs along rows.
struct Components {
  std::vector<Run> runs;              // by row, then by x
  std::vector<std::size_t> rowStart;  // each row's first run; one more for the end
  UnionFind sets;                     // of runs
  std::vector<Group> groups;          // by root run

  Group& Of(std::size_t run) { return groups[sets.Root(run)]; }

  // The component holding pixel (x, y), or null.
  Group* At(std::int32_t x, std::int32_t y) {
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(rowStart[static_cast<std::size_t>(y)]);
    const auto last = runs.begin() + static_cast<std::ptrdiff_t>(rowStart[static_cast<std::size_t>(y) + 1]);
    // Finds the first run starting beyond x, so only the run before it can hold x. With runs 3 to
    // 5 and 9 to 9, x = 7 reaches the first run, which ends too early, and gives null.
    auto it = std::upper_bound(first, last, x, [](std::int32_t v, const Run& r) { return v < r.x0; });
    if (it == first || (it - 1)->x1 < x) return nullptr;
    return &Of(static_cast<std::size_t>(it - 1 - runs.begin()));
  }
};

Components FindComponents(const PixelMarks& marks, std::uint32_t width, std::uint32_t height) {
  // A pixel also marked as part of a line is left out, so components never run through lines.
  auto isPixel = [&](std::size_t i) { return (marks[i] & (mark::DEFECT | mark::LINE)) == mark::DEFECT; };
  Components c;
  c.rowStart.assign(static_cast<std::size_t>(height) + 1, 0);
  std::size_t previous = 0;  // first run of the previous row
  for (std::uint32_t y = 0; y < height; ++y) {
    c.rowStart[y] = c.runs.size();
    const std::size_t base = static_cast<std::size_t>(y) * width;
    std::size_t above = previous;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (!isPixel(base + x)) continue;
      std::uint32_t end = x;
      while (end + 1 < width && isPixel(base + end + 1)) ++end;
      const Run run{static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), static_cast<std::int32_t>(end)};
      const std::size_t id = c.sets.Add();
      c.runs.push_back(run);
      // Runs of the row above that touch this one, diagonals included; both
      // rows' runs are in order, so the scan goes on where it stopped.
      while (above < c.rowStart[y] && c.runs[above].x1 < run.x0 - 1) ++above;
      // A separate index is used because one run above may touch several here: 2 to 8 above joins
      // both 1 to 3 and 6 to 7, so `above` must not move past it.
      for (std::size_t p = above; p < c.rowStart[y] && c.runs[p].x0 <= run.x1 + 1; ++p) c.sets.Join(p, id);
      x = end;
    }
    previous = c.rowStart[y];
  }
  c.rowStart[height] = c.runs.size();

  // Boxes are filled only once all joins are done; a root found earlier could still lose its place
  // to a smaller one.
  c.groups.resize(c.runs.size());
  for (std::size_t i = 0; i < c.runs.size(); ++i) c.Of(i).Cover(c.runs[i].x0, c.runs[i].y, c.runs[i].x1, c.runs[i].y);
  return c;
}

// Each component's severity and gravest kind, from the pixel detections in it.
void AddPixelDetections(Components& components, std::uint32_t width, const std::vector<PixelDetection>& pixels) {
  for (const PixelDetection& d : pixels) {
    Group* g = components.At(static_cast<std::int32_t>(d.index % width), static_cast<std::int32_t>(d.index / width));
    if (g == nullptr) continue;  // on a line, which stands for it
    g->severitySquares += static_cast<double>(d.severity) * d.severity;
    if (PixelRank(d.kind) > g->pixelRank) {
      g->pixelRank = PixelRank(d.kind);
      g->pixelKind = d.kind;
    }
  }
}

// A component touching a line joins it (the first line it touches).
void JoinTouchingLines(Components& components, const PixelMarks& marks, std::uint32_t width, std::uint32_t height,
                       std::vector<Group>& lineGroups) {
  if (lineGroups.empty()) return;
  // Lines are looked up in their shapes from before any joining. Absorb widens the boxes in
  // lineGroups, and a widened box could claim a pixel of another line.
  const std::vector<Group> lineShapes = lineGroups;
  for (std::size_t i = 0; i < components.runs.size(); ++i) {
    Group& g = components.Of(i);
    // All runs of a component share one group, so this keeps its severity from being added to a
    // line twice.
    if (g.joined) continue;
    const Run& r = components.runs[i];
    for (std::int32_t y = r.y - 1; y <= r.y + 1 && !g.joined; ++y) {
      if (y < 0 || y >= static_cast<std::int32_t>(height)) continue;
      // Covers the run and one pixel around it, corners included, cut off at the sensor's edges.
      for (std::int32_t x = std::max(0, r.x0 - 1); x <= std::min<std::int32_t>(width - 1, r.x1 + 1); ++x) {
        if ((marks[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] & mark::LINE) == 0) continue;
        const std::ptrdiff_t line = LineAt(lineShapes, x, y);
        if (line < 0) continue;
        lineGroups[static_cast<std::size_t>(line)].Absorb(g);
        g.joined = true;
        break;
      }
    }
  }
}

// The lines and the components left alone, in key order. A row starting
// where a column does gives up its first pixel, which the column covers.
std::vector<FoundDefect> OrderedFinds(const std::vector<Group>& lineGroups, Components& components) {
  std::vector<FoundDefect> finds;
  for (const Group& g : lineGroups) finds.push_back(ToFoundDefect(g));
  for (std::size_t i = 0; i < components.runs.size(); ++i) {
    if (components.sets.Root(i) == i && !components.groups[i].joined)
      finds.push_back(ToFoundDefect(components.groups[i]));
  }
  std::sort(finds.begin(), finds.end(), ByPosition);
  // A row at x = 0 of width 100 that shares its key with a column becomes x = 1, width 99. One
  // pixel is given up per pair, and a row of width 1 is left as it is.
  for (std::size_t i = 0; i + 1 < finds.size(); ++i) {
    if (PositionKey(finds[i]) != PositionKey(finds[i + 1])) continue;
    for (FoundDefect* row : {&finds[i], &finds[i + 1]}) {
      if (row->kind == FindKind::Row && row->rect.width > 1) {
        ++row->rect.x;
        --row->rect.width;
        break;
      }
    }
  }
  // Moving a row's start changes its place in the order, so the list is sorted again.
  std::sort(finds.begin(), finds.end(), ByPosition);
  return finds;
}

}  // namespace

std::vector<FoundDefect> GroupDetections(const PixelMarks& marks, std::uint32_t width, std::uint32_t height,
                                         const std::vector<PixelDetection>& pixels,
                                         const std::vector<LineDetection>& lines) {
  std::vector<Group> lineGroups = GroupLines(lines);
  Components components = FindComponents(marks, width, height);
  AddPixelDetections(components, width, pixels);
  JoinTouchingLines(components, marks, width, height, lineGroups);
  return OrderedFinds(lineGroups, components);
}
