#include "finder/analysis/LargeFinds.h"

#include <algorithm>
#include <cmath>

#include "finder/analysis/RobustStats.h"

namespace {

constexpr std::int32_t BEYOND_BAND = 8;  // rows each side a band's rows are judged against

// A line, a pair of neighbouring lines (each pixel touches good ones across
// it), or a cluster up to 5 x 5.
bool Fillable(const DefectEntry& r) {
  return std::min(r.width, r.height) <= 2 || (r.width <= MAX_CLUSTER_SIDE && r.height <= MAX_CLUSTER_SIDE);
}

// The lines from start to start + length (rows when !vertical) that stand out
// of the lines beyond them in any image: each line's deviation from the median
// of up to BEYOND_BAND lines each side, in that image's line spread.
std::vector<FoundDefect> StandingLines(std::int32_t start, std::int32_t length, bool vertical, const DefectEntry& image,
                                       const LineProfiles& profiles) {
  std::vector<FoundDefect> lines;
  for (std::int32_t at = start; at < start + length; ++at) {
    double severity = 0;
    for (const ImageNoise* image : profiles.images) {
      const std::vector<float>& means = vertical ? image->means.columns : image->means.rows;
      const double spread = vertical ? image->lines.columns : image->lines.rows;
      const std::int32_t n = static_cast<std::int32_t>(means.size());
      if (n == 0 || !(spread > 0)) continue;
      std::vector<float> beyond;
      for (std::int32_t i = std::max(0, start - BEYOND_BAND); i < start; ++i) beyond.push_back(means[i]);
      for (std::int32_t i = start + length; i < std::min(n, start + length + BEYOND_BAND); ++i)
        beyond.push_back(means[i]);
      if (beyond.empty() || at >= n) continue;
      severity = std::max(severity, std::fabs(means[at] - MedianOf(beyond)) / spread);
    }
    if (severity <= profiles.sigma) continue;
    FoundDefect f;
    f.rect = vertical ? DefectEntry{at, image.y, 1, image.height} : DefectEntry{image.x, at, image.width, 1};
    f.kind = vertical ? FindKind::Column : FindKind::Row;
    f.severity = severity;
    lines.push_back(f);
  }
  return lines;
}

}  // namespace

void SettleLargeFinds(std::vector<FoundDefect>& finds, const DefectEntry& image, const LineProfiles& profiles,
                      std::vector<DefectEntry>& regions) {
  const DefectEntry& i = image;
  std::vector<FoundDefect> kept, added;
  for (const FoundDefect& f : finds) {
    const DefectEntry& r = f.rect;
    if (Fillable(r)) {
      kept.push_back(f);
      continue;
    }
    // A band at the sensor's edge is the light's fall-off, not a line.
    const bool rows = r.x == i.x && r.width == i.width && r.y > i.y && r.y + r.height < i.y + i.height;
    const bool columns = !rows && r.y == i.y && r.height == i.height && r.x > i.x && r.x + r.width < i.x + i.width;
    if (rows || columns) {
      const std::vector<FoundDefect> lines =
          rows ? StandingLines(r.y, r.height, false, i, profiles) : StandingLines(r.x, r.width, true, i, profiles);
      added.insert(added.end(), lines.begin(), lines.end());
      continue;
    }
    regions.push_back(r);
  }
  // A line of a band may meet an entry already there: the line covers it.
  for (const FoundDefect& line : added) {
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const FoundDefect& f) {
                                return f.rect.x >= line.rect.x && f.rect.y >= line.rect.y &&
                                       f.rect.x + f.rect.width <= line.rect.x + line.rect.width &&
                                       f.rect.y + f.rect.height <= line.rect.y + line.rect.height;
                              }),
               kept.end());
    const bool present = std::any_of(kept.begin(), kept.end(), [&](const FoundDefect& f) {
      return f.rect.x == line.rect.x && f.rect.y == line.rect.y && f.rect.width == line.rect.width &&
             f.rect.height == line.rect.height;
    });
    if (!present) kept.push_back(line);
  }
  std::sort(kept.begin(), kept.end(), ByPosition);
  finds = std::move(kept);
}
