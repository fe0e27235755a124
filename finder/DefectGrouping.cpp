/*
 * Turns the per-pixel defect marks and the separate pixel and line detections into one Find per
 * connected patch. Each row is cut into runs of marked pixels, and runs that touch one in the row
 * above, diagonally too, are joined in a union-find structure. Once the joins are complete, the
 * runs give each patch its bounding box and the detections give it severity and kind. The finds
 * come out sorted by the key of their top left corner.
 */
#include "finder/DefectGrouping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Run {
  std::int32_t y, x0, x1;  // x1 inclusive
};

struct Component {
  // Starts as an empty box, so the first run sets all four sides through min and max.
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = std::numeric_limits<std::int32_t>::max();
  std::int32_t x1 = -1, y1 = -1;
  double severitySquares = 0;
  // Below the lowest rank, so that a detection of rank 0 still sets the kind.
  int pixelRank = -1;
  FindKind pixelKind = FindKind::Noisy;
  bool vertical = false, horizontal = false;
};

// Gravest first.
int PixelRank(FindKind kind) {
  switch (kind) {
    case FindKind::Stuck: return 4;
    case FindKind::Dead: return 3;
    case FindKind::Hot: return 2;
    case FindKind::Bright: return 1;
    default: return 0;
  }
}

class Components {
 public:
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
    // The smaller index stays root, so a root is the first run of its patch in scan order.
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace

std::vector<Find> GroupDetections(const PixelMarks& marks, std::uint32_t width, std::uint32_t height,
                                  const std::vector<PixelDetection>& pixels, const std::vector<LineDetection>& lines) {
  std::vector<Run> runs;
  // Row y owns the runs from rowStart[y] up to rowStart[y + 1]; the extra element closes the last
  // row.
  std::vector<std::size_t> rowStart(static_cast<std::size_t>(height) + 1, 0);
  Components components;
  std::size_t previous = 0;  // first run of the previous row
  for (std::uint32_t y = 0; y < height; ++y) {
    rowStart[y] = runs.size();
    const std::uint8_t* row = marks.data() + static_cast<std::size_t>(y) * width;
    std::size_t above = previous;
    for (std::uint32_t x = 0; x < width; ++x) {
      if ((row[x] & mark::DEFECT) == 0) continue;
      std::uint32_t end = x;
      while (end + 1 < width && (row[end + 1] & mark::DEFECT)) ++end;
      const Run run{static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), static_cast<std::int32_t>(end)};
      const std::size_t id = components.Add();
      runs.push_back(run);
      // Runs of the row above that touch this one, diagonals included; both
      // rows' runs are in order, so the scan goes on where it stopped.
      while (above < rowStart[y] && runs[above].x1 < run.x0 - 1) ++above;
      // p moves on while above stays, since a wide run above may touch the next run of this row as
      // well: 2..8 touches both 2..3 and 7..8.
      for (std::size_t p = above; p < rowStart[y] && runs[p].x0 <= run.x1 + 1; ++p) components.Join(p, id);
      x = end;
    }
    previous = rowStart[y];
  }
  rowStart[height] = runs.size();

  std::vector<Component> grouped(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Component& c = grouped[components.Root(i)];
    c.x0 = std::min(c.x0, runs[i].x0);
    c.x1 = std::max(c.x1, runs[i].x1);
    c.y0 = std::min(c.y0, runs[i].y);
    c.y1 = std::max(c.y1, runs[i].y);
  }
  auto componentAt = [&](std::int32_t x, std::int32_t y) -> Component* {
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(rowStart[static_cast<std::size_t>(y)]);
    const auto last = runs.begin() + static_cast<std::ptrdiff_t>(rowStart[static_cast<std::size_t>(y) + 1]);
    // Finds the first run that starts beyond x; only the one before it can hold x. With runs 2..4
    // and 8..9, x = 5 lands on 2..4, which ends too early, and gives null.
    auto it = std::upper_bound(first, last, x, [](std::int32_t v, const Run& r) { return v < r.x0; });
    if (it == first || (it - 1)->x1 < x) return nullptr;
    return &grouped[components.Root(static_cast<std::size_t>(it - 1 - runs.begin()))];
  };

  for (const PixelDetection& d : pixels) {
    if (marks[d.index] & mark::LINE) continue;  // the line stands for it
    Component* c = componentAt(static_cast<std::int32_t>(d.index % width), static_cast<std::int32_t>(d.index / width));
    if (c == nullptr) continue;
    // Severities add as squares and the root is taken at the end: 3 and 4 make 5.
    c->severitySquares += static_cast<double>(d.severity) * d.severity;
    if (PixelRank(d.kind) > c->pixelRank) {
      c->pixelRank = PixelRank(d.kind);
      c->pixelKind = d.kind;
    }
  }
  for (const LineDetection& line : lines) {
    // The patch is looked up by the line's first pixel alone.
    Component* c = line.vertical ? componentAt(line.at, line.start) : componentAt(line.start, line.at);
    if (c == nullptr) continue;
    c->severitySquares += static_cast<double>(line.severity) * line.severity;
    (line.vertical ? c->vertical : c->horizontal) = true;
  }

  std::vector<Find> finds;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (components.Root(i) != i) continue;
    const Component& c = grouped[i];
    Find find;
    find.rect = {c.x0, c.y0, c.x1 - c.x0 + 1, c.y1 - c.y0 + 1};
    find.severity = std::sqrt(c.severitySquares);
    // The order matters: a 1 x 1 patch with a pixel detection takes that kind even if a line was
    // seen there. A thin patch without a matching line becomes a Cluster.
    if (find.rect.width == 1 && find.rect.height == 1 && c.pixelRank >= 0) {
      find.kind = c.pixelKind;
    } else if (find.rect.width == 1 && c.vertical) {
      find.kind = FindKind::Column;
    } else if (find.rect.height == 1 && c.horizontal) {
      find.kind = FindKind::Row;
    } else {
      find.kind = FindKind::Cluster;
    }
    finds.push_back(find);
  }
  std::sort(finds.begin(), finds.end(), [](const Find& a, const Find& b) {
    return MakeDefectKey(a.rect.x, a.rect.y) < MakeDefectKey(b.rect.x, b.rect.y);
  });
  return finds;
}
