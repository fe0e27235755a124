/*
 * Models an image sensor and renders its dark and flat frames row by row. Build derives the noise
 * units and then plants defects from seeded streams, so equal settings and size give an equal
 * sensor; it has to succeed before frames are drawn. A planted defect is recorded as a rectangle
 * in planted_, for the truth table, and as effects in pixels_ or lines_, which Row applies. Tail
 * pixels are listed apart in tail_, because whether they count as defects depends on exposure and
 * temperature. SetExposure changes the dark scale that later Row calls use.
 */
#include "sim/model/SimSensor.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by the numeric value of SimDefectKind, so the order here must follow that enumeration.
const char* const KIND_NAMES[SIM_DEFECT_KINDS] = {"hot",     "dead",   "bright",         "stuck", "noisy",
                                                  "cluster", "column", "partial-column", "row",   "partial-row"};

constexpr double FULL_SCALE = 65535.0;
constexpr std::int64_t MARGIN = 2;  // clear pixels around each defect, so none touch
constexpr int PLACEMENT_ATTEMPTS = 20000;

// Purposes of the random streams.
enum : std::uint64_t {
  // These numbers are keys of SimRandom: renumbering one changes what is drawn from its stream for
  // every seed.
  PLACEMENT = 1,
  FIXED_PATTERN,
  COLUMN_PATTERN,
  DARK_FRAMES,
  FLAT_FRAMES,
  DUST,
  TAIL,
  DARK_CURRENT
};

// A white light's share on red, green and blue pixels.
constexpr double COLOUR_SHARES[3] = {0.55, 1.0, 0.45};

}  // namespace

// Touching pixels of a cluster, within its bounding rectangle; every one
// reaches all four sides of it, so the rectangle is the cluster's entry.
struct SimClusterShape {
  std::int32_t width, height;
  int cells;
  // Offsets of x and y from the rectangle's top left corner; only the first `cells` pairs are
  // used.
  std::int32_t at[5][2];
};

namespace {

// DrawArea picks a shape by random index, so adding or reordering entries changes the clusters
// that existing seeds produce.
const SimClusterShape SHAPES[] = {
    {2, 1, 2, {{0, 0}, {1, 0}}},                          // pair
    {1, 2, 2, {{0, 0}, {0, 1}}},                          // pair
    {2, 2, 2, {{0, 0}, {1, 1}}},                          // diagonal pair
    {2, 2, 2, {{1, 0}, {0, 1}}},                          // diagonal pair
    {2, 2, 3, {{0, 0}, {1, 0}, {0, 1}}},                  // corner
    {2, 2, 4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},          // block
    {3, 1, 3, {{0, 0}, {1, 0}, {2, 0}}},                  // short line
    {3, 2, 4, {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},          // T
    {3, 3, 5, {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}},  // plus
};

// Grows a by the margin on all four sides, in 64 bits so that the sums cannot overflow. With
// margin 2, single pixels at x = 10 and 12 in one row overlap, while 10 and 13 do not, which
// leaves two clear pixels between them.
bool Overlap(const DefectEntry& a, const DefectEntry& b, std::int64_t margin) {
  return std::int64_t{a.x} - margin < std::int64_t{b.x} + b.width &&
         std::int64_t{b.x} < std::int64_t{a.x} + a.width + margin &&
         std::int64_t{a.y} - margin < std::int64_t{b.y} + b.height &&
         std::int64_t{b.y} < std::int64_t{a.y} + a.height + margin;
}

bool Contains(const DefectEntry& area, std::int32_t x, std::int32_t y) {
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

bool IsLine(SimDefectKind kind) {
  return kind == SimDefectKind::Column || kind == SimDefectKind::PartialColumn || kind == SimDefectKind::Row ||
         kind == SimDefectKind::PartialRow;
}

bool IsVertical(SimDefectKind kind) { return kind == SimDefectKind::Column || kind == SimDefectKind::PartialColumn; }

}  // namespace

const char* SimDefectKindName(SimDefectKind kind) { return KIND_NAMES[static_cast<int>(kind)]; }

// Compares exactly, without tolerance. A setting left out here would let two descriptions that
// differ only in it pass as equal.
bool operator==(const SimSensorSettings& a, const SimSensorSettings& b) {
  return a.seed == b.seed && a.offset == b.offset && a.dsnu == b.dsnu && a.columnNoise == b.columnNoise &&
         a.readNoise == b.readNoise && a.dark == b.dark && a.gain == b.gain && a.prnuPercent == b.prnuPercent &&
         a.flatPercent == b.flatPercent && a.falloffPercent == b.falloffPercent &&
         std::equal(std::begin(a.counts), std::end(a.counts), std::begin(b.counts)) && a.strengthLow == b.strengthLow &&
         a.strengthHigh == b.strengthHigh && a.filter == b.filter && a.dust == b.dust &&
         a.darkSpreadPercent == b.darkSpreadPercent && a.hotTail == b.hotTail && a.temperature == b.temperature &&
         a.doubling == b.doubling;
}

// The order matters: the units must exist before defects are planted, since strengths are
// multiples of them. The previous defects are already cleared when a check fails, so after false
// the sensor needs another Build.
bool SimSensor::Build(const SimSensorSettings& settings, std::uint32_t width, std::uint32_t height,
                      std::string& error) {
  settings_ = settings;
  width_ = width;
  height_ = height;
  pixels_.clear();
  lines_.clear();
  planted_.clear();
  tail_.clear();
  // Reads the temperature and doubling from settings_, so it has to follow that assignment. It
  // also returns a rebuilt sensor to the reference exposure.
  darkScale_ = DarkScale(SIM_REFERENCE_EXPOSURE);
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    error = "the sensor is " + std::to_string(width) + " x " + std::to_string(height) +
            "; frames need 1 to 65535 on each side";
    return false;
  }
  // Row divides by the gain to turn counts into electrons.
  if (settings.gain <= 0) {
    error = "the gain must be above 0";
    return false;
  }
  if (!MeasureUnits(error)) return false;

  SimRandom columns(settings.seed, COLUMN_PATTERN, 0, 0);
  columnOffsets_.resize(width);
  for (float& offset : columnOffsets_) offset = static_cast<float>(columns.Normal() * settings.columnNoise);
  if (!PlantDefects(error)) return false;
  // Dust has a stream of its own, so that adding it moves no defect.
  SimRandom dust(settings.seed, DUST, 0, 0);
  shadows_.clear();
  for (std::uint32_t i = 0; i < settings.dust; ++i) {
    // Diameters run from 20 to 80 pixels and depths from 0.03 to 0.15 of the light.
    const double diameter = 20 + 60 * dust.Uniform(), depth = 0.03 + 0.12 * dust.Uniform();
    // A braced list is evaluated from left to right, so x is drawn before y with every compiler.
    shadows_.push_back({dust.Uniform() * width, dust.Uniform() * height, diameter, depth});
  }
  // At the reference aperture the shadows fall as drawn; ShadowsAt gives factors of 1 there.
  cast_ = shadows_;
  return true;
}

bool SimSensor::MeasureUnits(std::string& error) {
  const SimSensorSettings& settings = settings_;
  // The variance of a dark signal in counts is dark * gain: dark / gain electrons have that same
  // variance, and converting back to counts multiplies it by gain squared.
  noiseUnit_ = std::sqrt(settings.readNoise * settings.readNoise + settings.dark * settings.gain);
  darkUnit_ = std::sqrt(settings.dsnu * settings.dsnu + noiseUnit_ * noiseUnit_);
  // The light left at the centre once offset and dark signal are taken off: a flat level of 50
  // percent with offset 1000 and dark 100 leaves 32767.5 - 1100 = 31667.5 counts.
  centreSignal_ = settings.flatPercent / 100 * FULL_SCALE - settings.offset - settings.dark;
  if (centreSignal_ <= 0) {
    error = "the flat level is not above the dark level (offset and dark signal)";
    return false;
  }
  const double prnu = settings.prnuPercent / 100 * centreSignal_;
  flatUnit_ = std::sqrt(darkUnit_ * darkUnit_ + prnu * prnu + centreSignal_ * settings.gain);
  // Written as a negation so that NaN is refused as well. A zero unit would make every hot pixel
  // and line defect vanish.
  if (!(darkUnit_ > 0)) {
    error = "the sensor has no noise to measure defect strengths in";
    return false;
  }
  return true;
}

bool SimSensor::PlantDefects(std::string& error) {
  // Lines first: they are the longest to fit.
  SimRandom random(settings_.seed, PLACEMENT, 0, 0);
  // All these kinds share one stream, so changing the count or the order of one kind moves those
  // placed after it.
  for (SimDefectKind kind : {SimDefectKind::Column, SimDefectKind::PartialColumn, SimDefectKind::Row,
                             SimDefectKind::PartialRow, SimDefectKind::Cluster, SimDefectKind::Hot, SimDefectKind::Dead,
                             SimDefectKind::Bright, SimDefectKind::Stuck, SimDefectKind::Noisy}) {
    for (std::uint32_t i = 0; i < settings_.Count(kind); ++i)
      if (!Place(random, kind, error)) return false;
  }
  // The tail has a stream of its own too, so that adding it moves no defect.
  SimRandom tail(settings_.seed, TAIL, 0, 0);
  for (std::uint32_t i = 0; i < settings_.hotTail; ++i)
    if (!PlaceTail(tail, error)) return false;
  // Row finds its first effect by binary search and then steps along the row, which needs pixels_
  // ordered by row and then column.
  std::sort(pixels_.begin(), pixels_.end());
  return true;
}

bool SimSensor::PlaceTail(SimRandom& random, std::string& error) {
  for (int attempt = 0; attempt < PLACEMENT_ATTEMPTS; ++attempt) {
    const std::uint32_t x = random.Below(width_), y = random.Below(height_);
    // Log-uniform from 0.3 to 1000 times the mean dark current.
    const double times = 0.3 * std::pow(10.0, 3.52 * random.Uniform());
    // Dividing by the reference exposure turns counts into a rate per second. A uniform draw of
    // 0.5 gives about 17 times the mean dark current. A refused position costs one attempt, and
    // the next one draws new values.
    if (PlantDarkCurrent(x, y, times * settings_.dark / SIM_REFERENCE_EXPOSURE)) return true;
  }
  error = "cannot place " + std::to_string(settings_.hotTail) + " tail pixels apart from the defects on a " +
          std::to_string(width_) + " x " + std::to_string(height_) + " sensor";
  return false;
}

// Returns false, changing nothing, for a position off the sensor, a negative or NaN rate, or a
// place too near another defect. Tail pixels are not in planted_, so Fits does not see them and
// they are compared separately.
bool SimSensor::PlantDarkCurrent(std::uint32_t x, std::uint32_t y, double extraPerSecond) {
  if (x >= width_ || y >= height_ || !(extraPerSecond >= 0)) return false;
  const DefectEntry entry{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 1, 1};
  if (!Fits(entry, false)) return false;
  for (const SimDarkCurrentPixel& other : tail_) {
    if (Overlap(entry, DefectEntry{static_cast<std::int32_t>(other.x), static_cast<std::int32_t>(other.y), 1, 1},
                MARGIN))
      return false;
  }
  tail_.push_back({x, y, extraPerSecond});
  PixelEffect effect;
  effect.x = x;
  effect.y = y;
  effect.darkExtra = extraPerSecond * SIM_REFERENCE_EXPOSURE;  // at the reference, as darkExtra is
  // Inserting at the upper bound keeps an ordered pixels_ ordered, so a pixel added after Build
  // needs no new sort.
  pixels_.insert(std::upper_bound(pixels_.begin(), pixels_.end(), effect), effect);
  return true;
}

// Dark signal grows in proportion to time and doubles with every `doubling` degrees: twice the
// reference exposure at one doubling above the reference temperature gives 4.
double SimSensor::DarkScale(double seconds) const {
  return seconds / SIM_REFERENCE_EXPOSURE *
         std::pow(2.0, (settings_.temperature - SIM_REFERENCE_TEMPERATURE) / settings_.doubling);
}

// Affects only the frames; TruthAt and OrdinarySpreadAt take their own seconds. Build resets the
// value, so this has to come after it.
void SimSensor::SetExposure(double seconds) { darkScale_ = DarkScale(seconds); }

// Averaging frames lowers the temporal variance but not the fixed pattern. With dsnu 3, no dark
// current spread and a temporal variance of 64, four frames give sqrt(9 + 16) = 5. Zero frames
// count as one.
double SimSensor::OrdinarySpreadAt(double seconds, std::uint32_t frames) const {
  const SimSensorSettings& s = settings_;
  const double dark = s.dark * DarkScale(seconds);
  const double spread = s.darkSpreadPercent / 100 * dark;
  const double temporal = s.readNoise * s.readNoise + dark * s.gain;
  return std::sqrt(s.dsnu * s.dsnu + spread * spread + temporal / std::max<std::uint32_t>(frames, 1));
}

// At the reference temperature this comes down to the rate times the seconds.
double SimSensor::TailExcessAt(const SimDarkCurrentPixel& pixel, double seconds) const {
  return pixel.extraPerSecond * SIM_REFERENCE_EXPOSURE * DarkScale(seconds);
}

DefectTable SimSensor::TruthAt(double seconds, std::uint32_t frames) const {
  DefectTable table = Truth();
  // A tail pixel counts as a defect only when it stands out from ordinary pixels, so a longer
  // exposure or more averaged frames can add entries. Planted defects are listed regardless.
  const double least = SIM_TRUTH_SPREADS * OrdinarySpreadAt(seconds, frames);
  for (const SimDarkCurrentPixel& p : tail_) {
    if (TailExcessAt(p, seconds) >= least)
      table.Store(DefectEntry{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y), 1, 1});
  }
  return table;
}

// Derives the shadows from those drawn in Build, so repeated changes do not accumulate. At four
// times the reference f-number a shadow is half as wide and twice as deep, up to 0.9, and lies 4
// percent further from the centre. The f-number must be above 0.
std::vector<SimSensor::DustShadow> SimSensor::ShadowsAt(double fNumber) const {
  const double narrower = std::sqrt(SIM_REFERENCE_APERTURE / fNumber);
  const double outward = 1 + 0.02 * std::log2(fNumber / SIM_REFERENCE_APERTURE);
  const double cx = width_ / 2.0, cy = height_ / 2.0;
  std::vector<DustShadow> cast;
  for (const DustShadow& d : shadows_)
    cast.push_back({cx + (d.x - cx) * outward, cy + (d.y - cy) * outward, d.diameter * narrower,
                    std::min(0.9, d.depth / narrower)});
  return cast;
}

double SimSensor::DustShade(std::uint32_t x, std::uint32_t y) const {
  double shade = 1.0;
  for (const DustShadow& d : cast_) {
    const double dx = x + 0.5 - d.x, dy = y + 0.5 - d.y, radius = d.diameter / 2;
    const double q = (dx * dx + dy * dy) / (radius * radius);
    // Darkest in the middle and fading smoothly to nothing at the rim: with depth 0.1, half a
    // radius out gives q = 0.25 and a factor of 0.944. Overlapping shadows multiply.
    if (q < 1) shade *= 1.0 - d.depth * (1 - q) * (1 - q);
  }
  return shade;
}

bool SimSensor::Fits(const DefectEntry& entry, bool line) const {
  for (const SimPlantedDefect& other : planted_) {
    const bool otherLine = IsLine(other.kind);
    // Lines across each other may cross, as on real sensors, if neither
    // starts on the other (each keeps its own table position).
    if (line && otherLine && (entry.width == 1) != (other.entry.width == 1)) {
      // Checks the first pixel of each line, since that is its table position. Parallel lines do
      // not come here and must keep the margin.
      if (Contains(other.entry, entry.x, entry.y) || Contains(entry, other.entry.x, other.entry.y)) return false;
      continue;
    }
    if (Overlap(entry, other.entry, MARGIN)) return false;
  }
  return true;
}

// Draws a strength and a position until one fits, then records the defect and its effect together.
// Refused attempts use up random numbers too, so a crowded sensor also shifts the placements that
// follow.
bool SimSensor::Place(SimRandom& random, SimDefectKind kind, std::string& error) {
  for (int attempt = 0; attempt < PLACEMENT_ATTEMPTS; ++attempt) {
    const double strength = settings_.strengthLow + (settings_.strengthHigh - settings_.strengthLow) * random.Uniform();
    DefectEntry entry;
    const SimClusterShape* shape = nullptr;
    if (IsLine(kind)) {
      // A line fails only when the sensor is too short for its kind, which no retry can change. A
      // cluster that is too large is retried below, because another shape may fit.
      if (!DrawLine(random, kind, entry)) break;
    } else if (!DrawArea(random, kind, entry, shape)) {
      continue;
    }
    if (!Fits(entry, IsLine(kind))) continue;

    // A stuck pixel has a fixed value, so no strength in noise units is recorded for it.
    planted_.push_back({kind, entry, kind == SimDefectKind::Stuck ? 0 : strength});
    if (IsLine(kind)) {
      PlantLine(random, kind, entry, strength);
    } else {
      PlantPixels(random, kind, entry, shape, strength);
    }
    return true;
  }
  error = "cannot place " + std::to_string(settings_.Count(kind)) + " " + SimDefectKindName(kind) +
          " defects apart from the others on a " + std::to_string(width_) + " x " + std::to_string(height_) + " sensor";
  return false;
}

bool SimSensor::DrawLine(SimRandom& random, SimDefectKind kind, DefectEntry& entry) const {
  const auto w = static_cast<std::int32_t>(width_), h = static_cast<std::int32_t>(height_);
  const bool vertical = IsVertical(kind);
  const std::int32_t along = vertical ? h : w, across = vertical ? w : h;
  std::int32_t length = along, start = 0;
  if (kind == SimDefectKind::PartialColumn || kind == SimDefectKind::PartialRow) {
    // From 8 pixels (or a sixteenth) to half the line: longer than any cluster, shorter than the whole.
    const std::int32_t shortest = std::max(8, along / 16), longest = along / 2;
    // Partial lines need at least 16 pixels along their direction: 15 gives a longest of 7 against
    // a shortest of 8. For 1000 pixels the range is 62 to 500.
    if (longest < shortest) return false;
    length = shortest + static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(longest - shortest + 1)));
    // The + 1 lets the line end exactly at the edge and keeps the argument of Below above 0.
    start = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(along - length + 1)));
  }
  const auto at = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(across)));
  entry = vertical ? DefectEntry{at, start, 1, length} : DefectEntry{start, at, length, 1};
  return true;
}

// Leaves shape null for kinds of a single pixel, which PlantPixels takes as one cell.
bool SimSensor::DrawArea(SimRandom& random, SimDefectKind kind, DefectEntry& entry,
                         const SimClusterShape*& shape) const {
  const auto w = static_cast<std::int32_t>(width_), h = static_cast<std::int32_t>(height_);
  std::int32_t sw = 1, sh = 1;
  if (kind == SimDefectKind::Cluster) {
    shape = &SHAPES[random.Below(sizeof SHAPES / sizeof SHAPES[0])];
    sw = shape->width;
    sh = shape->height;
    if (sw > w || sh > h) return false;
  }
  entry.x = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(w - sw + 1)));
  entry.y = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(h - sh + 1)));
  entry.width = sw;
  entry.height = sh;
  return true;
}

// The end of the line is exclusive. The offset is in dark units, so strength 10 with a unit of 5
// counts shifts the line by 50 counts, up or down.
void SimSensor::PlantLine(SimRandom& random, SimDefectKind kind, const DefectEntry& entry, double strength) {
  const double sign = random.Below(2) ? 1.0 : -1.0;
  const bool vertical = IsVertical(kind);
  lines_.push_back({vertical, static_cast<std::uint32_t>(vertical ? entry.x : entry.y),
                    static_cast<std::uint32_t>(vertical ? entry.y : entry.x),
                    static_cast<std::uint32_t>(vertical ? entry.y + entry.height : entry.x + entry.width),
                    sign * strength * darkUnit_});
}

// A cluster turns hot or dead by an even draw. Dead and bright effects are worked out again per
// pixel for its colour, which draws no random numbers; only a stuck effect does.
void SimSensor::PlantPixels(SimRandom& random, SimDefectKind kind, const DefectEntry& entry,
                            const SimClusterShape* shape, double strength) {
  SimDefectKind effectKind = kind;
  if (kind == SimDefectKind::Cluster) effectKind = random.Below(2) ? SimDefectKind::Hot : SimDefectKind::Dead;
  // Drawn once for the whole defect, so that a cluster's pixels are alike.
  const PixelEffect drawn =
      Effect(random, effectKind, static_cast<std::uint32_t>(entry.x), static_cast<std::uint32_t>(entry.y), strength);
  const int cells = shape ? shape->cells : 1;
  for (int i = 0; i < cells; ++i) {
    const auto x = static_cast<std::uint32_t>(entry.x + (shape ? shape->at[i][0] : 0));
    const auto y = static_cast<std::uint32_t>(entry.y + (shape ? shape->at[i][1] : 0));
    // Each pixel's response is relative to its own colour's flat unit.
    PixelEffect effect = effectKind == SimDefectKind::Dead || effectKind == SimDefectKind::Bright
                             ? Effect(random, effectKind, x, y, strength)
                             : drawn;
    effect.x = x;
    effect.y = y;
    pixels_.push_back(effect);
  }
}

SimSensor::PixelEffect SimSensor::Effect(SimRandom& random, SimDefectKind kind, std::uint32_t x, std::uint32_t y,
                                         double strength) const {
  PixelEffect effect;
  // Stays above 0, because MeasureUnits refuses a centre signal that is not, so the divisions
  // below are defined.
  const double signal = centreSignal_ * ColourShare(x, y);
  const double prnu = settings_.prnuPercent / 100 * signal;
  const double flatUnit = std::sqrt(darkUnit_ * darkUnit_ + prnu * prnu + signal * settings_.gain);
  switch (kind) {
    case SimDefectKind::Hot:
      effect.darkExtra = strength * darkUnit_;
      break;
    case SimDefectKind::Dead:
      // Lowers the flat signal by `strength` flat units: strength 10, a unit of 400 and a signal
      // of 20000 give 0.8. The limit at 0 stops a strong defect from turning light negative.
      effect.response = std::max(0.0, 1 - strength * flatUnit / signal);
      break;
    case SimDefectKind::Bright:
      effect.response = 1 + strength * flatUnit / signal;
      break;
    case SimDefectKind::Noisy:
      // Noise adds in squares, so strength 5 needs sqrt(24) = 4.9 units on top of the ordinary one
      // to reach 5. A strength of 1 or less adds nothing.
      effect.extraNoise = noiseUnit_ * std::sqrt(std::max(0.0, strength * strength - 1));
      break;
    case SimDefectKind::Stuck: {
      // At either end of the scale, or anywhere above the black level.
      const std::uint32_t where = random.Below(3);
      effect.stuck = where == 0 ? 0
                     : where == 1
                         ? 65535
                         : static_cast<int>(settings_.offset + random.Uniform() * (FULL_SCALE - settings_.offset));
      break;
    }
    default:
      break;
  }
  return effect;
}

double SimSensor::ColourShare(std::uint32_t x, std::uint32_t y) const {
  if (settings_.filter == ColourFilter::None) return 1.0;
  return COLOUR_SHARES[BayerColourAt(settings_.filter, x, y)];
}

// Lists a cluster as its one bounding rectangle and leaves out the tail pixels.
DefectTable SimSensor::Truth() const {
  DefectTable table;
  for (const SimPlantedDefect& defect : planted_) table.Store(defect.entry);
  return table;
}

void SimSensor::Row(SimFrameKind kind, std::uint32_t frame, std::uint32_t y, std::uint16_t* out) const {
  const SimSensorSettings& s = settings_;
  const bool flat = kind == SimFrameKind::Flat;
  // Keyed by row alone, so the pattern repeats in dark and flat frames alike. The temporal stream
  // also takes the frame number and kind. As each row starts its own streams, rows can be computed
  // in any order.
  SimRandom fixed(s.seed, FIXED_PATTERN, y, 0);
  SimRandom temporal(s.seed, flat ? FLAT_FRAMES : DARK_FRAMES, frame, y);

  // Gathers what does not depend on the pixel's own draws: column pattern, offset and line
  // defects. Where lines cross, their offsets add up.
  std::vector<double> level(columnOffsets_.begin(), columnOffsets_.end());
  for (double& l : level) l += s.offset;
  for (const LineEffect& line : lines_) {
    if (line.vertical && y >= line.from && y < line.to) level[line.at] += line.offset;
    if (!line.vertical && y == line.at)
      for (std::uint32_t x = line.from; x < line.to; ++x) level[x] += line.offset;
  }
  PixelEffect first;
  first.y = y;
  first.x = 0;
  // Finds the first effect at or after the start of this row; the loop below then only moves
  // forward.
  auto effect = std::lower_bound(pixels_.begin(), pixels_.end(), first);

  const double darkElectrons = s.dark * darkScale_ / s.gain;
  // Shared by the row's ordinary pixels to save an exponential for each. The cap is harmless,
  // since SimPoisson does not read the value from a mean of 30 up.
  const double darkExp = SimExpNegative(std::min(darkElectrons, 30.0));
  // Drawn only when the dark current spreads, so that today's frames stay as they were.
  const bool spreads = s.darkSpreadPercent > 0;
  SimRandom current(s.seed, DARK_CURRENT, y, 0);
  const double cx = width_ / 2.0, cy = height_ / 2.0;
  const double corner2 = cx * cx + cy * cy;
  const double dy = y + 0.5 - cy;
  for (std::uint32_t x = 0; x < width_; ++x) {
    // Both fixed patterns are drawn for every pixel so that each stays where it is.
    const double dsnu = fixed.Normal() * s.dsnu;
    const double prnu = fixed.Normal() * s.prnuPercent / 100;
    // The iterator moves on only when a pixel matches, so two effects at one position would hide
    // the rest of the row's. The placement margin rules that out.
    const PixelEffect* e = effect != pixels_.end() && effect->y == y && effect->x == x ? &*effect++ : nullptr;

    double value = level[x] + dsnu + temporal.Normal() * s.readNoise;
    // A wide spread can draw below zero, but dark current cannot be negative.
    const double own = spreads ? std::max(0.0, 1 + current.Normal() * s.darkSpreadPercent / 100) : 1.0;
    if (e && e->darkExtra > 0) {
      // The extra signal joins the mean before sampling, so a hot pixel gets the larger shot noise
      // too, and it scales with exposure and temperature like ordinary dark current.
      value += SimPoisson(temporal, (s.dark * own + e->darkExtra) * darkScale_ / s.gain) * s.gain;
    } else if (spreads) {
      // The mean differs from pixel to pixel here, so the shared exponential cannot be used.
      value += SimPoisson(temporal, darkElectrons * own) * s.gain;
    } else {
      value += SimPoisson(temporal, darkElectrons, darkExp) * s.gain;
    }
    if (e && e->extraNoise > 0) value += temporal.Normal() * e->extraNoise;
    if (flat) {
      const double dx = x + 0.5 - cx;
      // Falloff grows with the squared distance from the centre and reaches its full percentage at
      // the corner: 20 percent leaves 0.8 of the light there.
      const double light = centreSignal_ * ColourShare(x, y) * (cast_.empty() ? 1.0 : DustShade(x, y)) *
                           (1 - s.falloffPercent / 100 * (dx * dx + dy * dy) / corner2) * (1 + prnu) *
                           (e ? e->response : 1.0);
      value += SimPoisson(temporal, std::max(0.0, light) / s.gain) * s.gain;
    }
    // Replaces the finished value, so neither light nor noise shows in a stuck pixel.
    if (e && e->stuck >= 0) value = e->stuck;
    // Clips to the 16-bit range before converting and rounds to nearest: 99.6 becomes 100.
    out[x] = value <= 0 ? 0 : value >= FULL_SCALE ? 65535 : static_cast<std::uint16_t>(value + 0.5);
  }
}
