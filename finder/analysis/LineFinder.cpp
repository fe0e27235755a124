#include "finder/analysis/LineFinder.h"

#include <algorithm>
#include <cmath>

#include "finder/analysis/RobustStats.h"

namespace {

constexpr double SEGMENT_FLAG_SPREADS = 2.0;
constexpr std::int32_t MAX_GAP = 4;
constexpr std::int32_t NEIGHBOUR_LINES = 4;  // on each side

// The median of n normal values spreads by sqrt(pi / 2) times their mean's.
constexpr double MEDIAN_VARIANCE = 3.14159265358979 / 2.0;

// A segment's median must pass sigma spreads of such medians: the pixels'
// spread over its length, and the lines' own fixed pattern.
struct SegmentTest {
  double spread, excess, sigma;
  double SpreadOf(std::int32_t length, double sampling = 1.0) const {
    return std::sqrt(excess * excess + sampling * spread * spread / static_cast<double>(length));
  }
};

// One line's pixels in order, as a tracker of one sign sees them.
struct LineValues {
  const float* first;  // the line's pixel 0
  std::size_t step;    // from a pixel to the next along the line
  float sign = 1.0f;
  double At(std::int32_t i) const { return sign * first[static_cast<std::size_t>(i) * step]; }
  double MedianOf(std::int32_t from, std::int32_t to) const {  // of pixels from..to
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(to - from + 1));
    for (std::int32_t i = from; i <= to; ++i) values.push_back(static_cast<float>(At(i)));
    return ::MedianOf(values);
  }
};

LineValues ValuesOf(const std::vector<float>& residual, std::uint32_t width, const LineDetection& line) {
  return line.vertical ? LineValues{residual.data() + line.at, width}
                       : LineValues{residual.data() + static_cast<std::size_t>(line.at) * width, 1};
}

// A segment is strong when its typical pixel (its median) stands out by
// itself: then its ends are sharp. A weak one's ends are not, and it gives
// way to its whole line when that is found too.
struct Segment {
  LineDetection line;
  bool strong;
};

// Follows one line, one sign, pixel by pixel, and reports its segments. A
// bridged gap at either end is dropped with its lone flagged pixel when
// that piece's mean is under half the segment's median: a line crossing
// nearby, not this one going on. A segment is judged by its median, not its
// mean: one far stronger pixel (a hot pixel beside a few noisy ones) would
// lift the mean of pixels that are no line.
class SegmentTracker {
 public:
  void Step(std::int32_t position, double value, double flagLevel, std::vector<Segment>& out, const LineDetection& line,
            const SegmentTest& test, const LineValues& values) {
    if (value > flagLevel) {
      if (start_ < 0 || position - last_ - 1 > MAX_GAP) {
        Close(out, line, test, values);
        start_ = position;
        running_ = 0;
        flagged_ = 0;
        last_ = -1;
        atLast_ = 0;
      }
      running_ += value;
      if (flagged_ == 1) {
        second_ = position;
        beforeSecond_ = running_ - value;
      }
      previous_ = last_;
      atPrevious_ = atLast_;
      last_ = position;
      atLast_ = running_;
      ++flagged_;
    } else if (start_ >= 0) {
      running_ += value;
      if (position - last_ > MAX_GAP) Close(out, line, test, values);
    }
  }

  void Close(std::vector<Segment>& out, const LineDetection& line, const SegmentTest& test, const LineValues& values) {
    if (start_ < 0) return;
    std::int32_t first = start_, last = last_, flagged = flagged_;
    start_ = -1;
    if (last - first + 1 < MIN_LINE_SEGMENT) return;  // dropping an end only shortens it
    double sum = atLast_;
    const double typical = values.MedianOf(first, last);
    if (flagged >= 2 && second_ - first > 1 && beforeSecond_ / (second_ - first) < typical / 2) {
      sum -= beforeSecond_;
      first = second_;
      --flagged;
    }
    if (flagged >= 2 && last - previous_ > 1 && (atLast_ - atPrevious_) / (last - previous_) < typical / 2) {
      sum -= atLast_ - atPrevious_;
      last = previous_;
      --flagged;
    }
    const std::int32_t length = last - first + 1;
    if (length < MIN_LINE_SEGMENT || 2 * flagged <= length) return;
    const double median = values.MedianOf(first, last);
    if (median <= test.sigma * test.SpreadOf(length, MEDIAN_VARIANCE)) return;
    Segment found{line, median >= test.sigma * test.spread};
    found.line.start = first;
    found.line.length = length;
    // Its strength as the mean of its pixels stands out: every one is in the entry.
    found.line.severity = static_cast<float>(sum / length / test.SpreadOf(length));
    out.push_back(found);
  }

 private:
  std::int32_t start_ = -1, last_ = -1, flagged_ = 0, second_ = -1, previous_ = -1;
  double running_ = 0, atLast_ = 0, beforeSecond_ = 0, atPrevious_ = 0;
};

void MarkLine(const LineDetection& line, std::uint32_t width, PixelMarks& marks) {
  for (std::int32_t i = 0; i < line.length; ++i) {
    const std::size_t x = static_cast<std::size_t>(line.vertical ? line.at : line.start + i);
    const std::size_t y = static_cast<std::size_t>(line.vertical ? line.start + i : line.at);
    marks[y * width + x] |= mark::LINE | mark::DEFECT;
  }
}

// A strong segment's pixels stand out one by one: its ends are its first
// and last pixels that reach half its typical pixel, not a noisy neighbour
// its tracker bridged to. The median, not the mean: a far stronger pixel on
// the line must not make the line's own pixels look weak.
void TrimStrongEnds(const std::vector<float>& residual, std::uint32_t width, LineDetection& line) {
  const LineValues values = ValuesOf(residual, width, line);
  const double half = values.MedianOf(line.start, line.start + line.length - 1) / 2;
  const auto weak = [&](std::int32_t i) { return half > 0 ? values.At(i) < half : values.At(i) > half; };
  while (line.length > 1 && weak(line.start)) ++line.start, --line.length;
  while (line.length > 1 && weak(line.start + line.length - 1)) --line.length;
}

// The pixel where a line crosses another of the other sign holds both
// offsets and need not stand out with either; inside the sensor the tracker
// bridges it, but at the sensor's edge nothing follows it. A strong segment
// one pixel short of the edge, where a strong crossing line runs along that
// edge, reaches it.
void ReachEdgesAcrossLines(std::vector<Segment>& segments, std::uint32_t width, std::uint32_t height) {
  auto crossedAt = [&](const LineDetection& line, std::int32_t edge) {
    return std::any_of(segments.begin(), segments.end(), [&](const Segment& other) {
      return other.strong && other.line.vertical != line.vertical && other.line.at == edge &&
             other.line.start <= line.at && line.at < other.line.start + other.line.length;
    });
  };
  for (Segment& s : segments) {
    if (!s.strong) continue;
    LineDetection& line = s.line;
    const auto last = static_cast<std::int32_t>(line.vertical ? height : width) - 1;
    if (line.start == 1 && crossedAt(line, 0)) --line.start, ++line.length;
    if (line.start + line.length == last && crossedAt(line, last)) ++line.length;
  }
}

void FindSegments(const std::vector<float>& residual, std::uint32_t width, std::uint32_t height, double spread,
                  double columnExcess, double rowExcess, double sigma, std::vector<Segment>& found) {
  const double level = SEGMENT_FLAG_SPREADS * spread;
  const SegmentTest columnTest{spread, columnExcess, sigma}, rowTest{spread, rowExcess, sigma};
  // Columns: one tracker per column and sign, rows swept in order.
  std::vector<SegmentTracker> up(width), down(width);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* row = residual.data() + static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      const LineDetection line{true, static_cast<std::int32_t>(x), 0, 0, 0};
      const LineValues upValues{residual.data() + x, width, 1.0f}, downValues{residual.data() + x, width, -1.0f};
      up[x].Step(static_cast<std::int32_t>(y), row[x], level, found, line, columnTest, upValues);
      down[x].Step(static_cast<std::int32_t>(y), -row[x], level, found, line, columnTest, downValues);
    }
  }
  for (std::uint32_t x = 0; x < width; ++x) {
    const LineDetection line{true, static_cast<std::int32_t>(x), 0, 0, 0};
    up[x].Close(found, line, columnTest, {residual.data() + x, width, 1.0f});
    down[x].Close(found, line, columnTest, {residual.data() + x, width, -1.0f});
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* row = residual.data() + static_cast<std::size_t>(y) * width;
    const LineDetection line{false, static_cast<std::int32_t>(y), 0, 0, 0};
    const LineValues upValues{row, 1, 1.0f}, downValues{row, 1, -1.0f};
    SegmentTracker rowUp, rowDown;
    for (std::uint32_t x = 0; x < width; ++x) {
      rowUp.Step(static_cast<std::int32_t>(x), row[x], level, found, line, rowTest, upValues);
      rowDown.Step(static_cast<std::int32_t>(x), -row[x], level, found, line, rowTest, downValues);
    }
    rowUp.Close(found, line, rowTest, upValues);
    rowDown.Close(found, line, rowTest, downValues);
  }
}

// Each line's mean over its pixels not yet found, as an offset from the
// median of its neighbours' means, and the robust spread of those offsets:
// at least what a mean of that many pixels spreads by.
struct LineProfile {
  std::vector<float> offsets;
  std::vector<float> spreads;  // each line's, from its own count of pixels
  std::vector<float> levels;   // the median of each line's neighbours' means
  double spread = 0;           // a typical line's
  double excess = 0;           // the part of the spread that is the lines' own (fixed pattern)
};

// A mean of n residuals spreads by spread / sqrt(n); subtracting the median
// of the neighbours' means adds about pi / 2 / 8 of that again.
constexpr double NEIGHBOUR_MEDIAN_VARIANCE = 1.0 + 3.14159265358979 / 2.0 / (2 * NEIGHBOUR_LINES);

LineProfile Profile(const std::vector<double>& sums, const std::vector<std::int64_t>& counts, std::int32_t length,
                    double spread) {
  const std::int32_t n = static_cast<std::int32_t>(sums.size());
  LineProfile p;
  p.offsets.assign(sums.size(), 0.0f);
  p.spreads.assign(sums.size(), 0.0f);
  p.levels.assign(sums.size(), 0.0f);
  auto mean = [&](std::int32_t i) { return sums[i] / static_cast<double>(counts[i]); };
  auto sampling = [&](double count) { return spread * spread * NEIGHBOUR_MEDIAN_VARIANCE / std::max(1.0, count); };
  std::vector<float> neighbours, all, usedCounts;
  std::vector<std::int32_t> usable;
  for (std::int32_t i = 0; i < n; ++i) {
    if (2 * counts[i] < length) continue;
    neighbours.clear();
    for (std::int32_t j = std::max(0, i - NEIGHBOUR_LINES); j <= std::min(n - 1, i + NEIGHBOUR_LINES); ++j) {
      if (j != i && 2 * counts[j] >= length) neighbours.push_back(static_cast<float>(mean(j)));
    }
    if (neighbours.empty()) continue;
    p.levels[i] = static_cast<float>(MedianOf(neighbours));
    p.offsets[i] = static_cast<float>(mean(i) - p.levels[i]);
    usable.push_back(i);
    all.push_back(p.offsets[i]);
    usedCounts.push_back(static_cast<float>(counts[i]));
  }
  if (all.size() < 3) return p;
  const double typicalSampling = sampling(MedianOf(usedCounts));
  const double measured = RobustSpread(all);
  p.excess = std::sqrt(std::max(0.0, measured * measured - typicalSampling));
  p.spread = std::sqrt(p.excess * p.excess + typicalSampling);
  for (std::int32_t i : usable) {
    p.spreads[i] = static_cast<float>(std::sqrt(p.excess * p.excess + sampling(static_cast<double>(counts[i]))));
  }
  return p;
}

struct LineSums {
  std::vector<double> columns, rows;
  std::vector<std::int64_t> columnCounts, rowCounts;
};

LineSums SumLines(const std::vector<float>& residual, std::uint32_t width, std::uint32_t height,
                  const PixelMarks& marks) {
  LineSums s{std::vector<double>(width, 0.0), std::vector<double>(height, 0.0), std::vector<std::int64_t>(width, 0),
             std::vector<std::int64_t>(height, 0)};
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (marks[base + x] & mark::DEFECT) continue;
      const double v = residual[base + x];
      s.columns[x] += v;
      ++s.columnCounts[x];
      s.rows[y] += v;
      ++s.rowCounts[y];
    }
  }
  return s;
}

void WholeLines(const LineProfile& p, bool vertical, std::int32_t length, double sigma,
                std::vector<LineDetection>& found) {
  for (std::size_t i = 0; i < p.offsets.size(); ++i) {
    if (p.spreads[i] <= 0 || std::fabs(p.offsets[i]) <= sigma * p.spreads[i]) continue;
    found.push_back({vertical, static_cast<std::int32_t>(i), 0, length, std::fabs(p.offsets[i]) / p.spreads[i]});
  }
}

// The segments, a strong one trimmed to its sharp ends and marked; too short
// after trimming, it is no line. A segment must stand out from the lines'
// own fixed pattern too, so that pattern is measured first.
std::vector<Segment> FindMarkedSegments(const std::vector<float>& residual, std::uint32_t width, std::uint32_t height,
                                        double spread, double sigma, PixelMarks& marks) {
  const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
  const LineSums sums = SumLines(residual, width, height, marks);
  const double columnExcess = Profile(sums.columns, sums.columnCounts, h, spread).excess;
  const double rowExcess = Profile(sums.rows, sums.rowCounts, w, spread).excess;

  std::vector<Segment> segments;
  FindSegments(residual, width, height, spread, columnExcess, rowExcess, sigma, segments);
  for (Segment& s : segments) {
    if (s.strong) TrimStrongEnds(residual, width, s.line);
  }
  ReachEdgesAcrossLines(segments, width, height);
  segments.erase(std::remove_if(segments.begin(), segments.end(),
                                [](const Segment& s) { return s.line.length < MIN_LINE_SEGMENT; }),
                 segments.end());
  for (const Segment& s : segments) {
    if (s.strong) MarkLine(s.line, width, marks);
  }
  return segments;
}

// The whole lines of both directions, and the profiles they were found in.
struct WholeLineSet {
  LineProfile columns, rows;
  std::vector<LineDetection> found;
};

WholeLineSet FindWholeLines(const std::vector<float>& residual, std::uint32_t width, std::uint32_t height,
                            double spread, double sigma, const PixelMarks& marks) {
  const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
  const LineSums sums = SumLines(residual, width, height, marks);
  WholeLineSet set{
      Profile(sums.columns, sums.columnCounts, h, spread), Profile(sums.rows, sums.rowCounts, w, spread), {}};
  WholeLines(set.columns, true, h, sigma, set.found);
  WholeLines(set.rows, false, w, sigma, set.found);
  return set;
}

// Whether a faint segment's line stands out by itself outside the segment
// (its pixels not yet found), against the level of its neighbours.
bool RestStandsOut(const std::vector<float>& residual, std::uint32_t width, std::int32_t length,
                   const PixelMarks& marks, const LineDetection& segment, const LineProfile& profile, double spread,
                   double sigma) {
  double sum = 0;
  std::int64_t count = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    if (i >= segment.start && i < segment.start + segment.length) continue;
    const std::size_t index = segment.vertical
                                  ? static_cast<std::size_t>(i) * width + static_cast<std::size_t>(segment.at)
                                  : static_cast<std::size_t>(segment.at) * width + static_cast<std::size_t>(i);
    if (marks[index] & mark::DEFECT) continue;
    sum += residual[index];
    ++count;
  }
  const double restSpread = std::sqrt(profile.excess * profile.excess +
                                      spread * spread * NEIGHBOUR_MEDIAN_VARIANCE / std::max<std::int64_t>(1, count));
  const double restOffset =
      count > 0 ? sum / static_cast<double>(count) - profile.levels[static_cast<std::size_t>(segment.at)] : 0.0;
  return std::fabs(restOffset) > sigma * restSpread;
}

// A faint segment and its whole line: the line wins when the segment is
// most of it or its rest stands out too; else the segment stays alone.
std::vector<LineDetection> SettleFaintSegments(const std::vector<Segment>& segments, const WholeLineSet& whole,
                                               const std::vector<float>& residual, std::uint32_t width,
                                               std::uint32_t height, const PixelMarks& marks, double spread,
                                               double sigma) {
  std::vector<bool> dropped(whole.found.size(), false);
  std::vector<LineDetection> kept;
  for (const Segment& s : segments) {
    if (s.strong) {
      kept.push_back(s.line);
      continue;
    }
    const auto line = std::find_if(whole.found.begin(), whole.found.end(), [&](const LineDetection& l) {
      return l.vertical == s.line.vertical && l.at == s.line.at;
    });
    if (line == whole.found.end()) {
      kept.push_back(s.line);
      continue;
    }
    const std::int32_t length = static_cast<std::int32_t>(s.line.vertical ? height : width);
    if (2 * s.line.length >= length) continue;
    const LineProfile& profile = s.line.vertical ? whole.columns : whole.rows;
    if (RestStandsOut(residual, width, length, marks, s.line, profile, spread, sigma)) continue;
    dropped[static_cast<std::size_t>(line - whole.found.begin())] = true;
    kept.push_back(s.line);
  }
  for (std::size_t i = 0; i < whole.found.size(); ++i) {
    if (!dropped[i]) kept.push_back(whole.found[i]);
  }
  return kept;
}

}  // namespace

void FindLines(const std::vector<float>& residual, std::uint32_t width, std::uint32_t height, double spread,
               double sigma, PixelMarks& marks, std::vector<LineDetection>& lines, LineSpreads& spreads) {
  const std::vector<Segment> segments = FindMarkedSegments(residual, width, height, spread, sigma, marks);
  // Whole lines, without the strong segments' pixels, which would pass for a whole line.
  const WholeLineSet whole = FindWholeLines(residual, width, height, spread, sigma, marks);
  spreads.columns = whole.columns.spread;
  spreads.rows = whole.rows.spread;
  const std::vector<LineDetection> kept =
      SettleFaintSegments(segments, whole, residual, width, height, marks, spread, sigma);
  for (const LineDetection& line : kept) MarkLine(line, width, marks);
  lines.insert(lines.end(), kept.begin(), kept.end());
}
