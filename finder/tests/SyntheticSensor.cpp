/*
 * Simulates dark and flat frames whose values depend only on the model, the planted defects, the
 * frame number and the row. The constructor works out a mean, a response and two noise spreads for
 * each pixel, plus a shared table of normal values. After that the tables do not change: a reader
 * from Open or Opener asks MakeRow for one row after another, and MakeRow combines them with a
 * start in the noise table hashed from seed, frame and row. PlaceDefects is run beforehand to
 * choose where the defects go.
 */
#include "finder/tests/SyntheticSensor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Scrambles a number so that neighbouring inputs, such as i and i + 1, give unrelated-looking
// bits. It keeps no state, so a value can be made again from its index alone, in any order.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Normal quantiles at 65536 evenly spaced probabilities: 16 random bits give
// one normal value (tails cut at about 4.3).
const std::array<float, 65536>& NormalTable() {
  static const std::array<float, 65536> TABLE = [] {
    std::array<float, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      // The half keeps p strictly between 0 and 1, where the quantile is finite.
      const double p = (static_cast<double>(i) + 0.5) / 65536.0;
      double lo = -10, hi = 10;
      // Bisection on the normal distribution function, 0.5 * erfc(-x / sqrt(2)). The conditional
      // picks the bound to move: lo when the probability at mid is still below p, else hi. Sixty
      // halvings of a width of 20 go beyond the precision of a double.
      for (int step = 0; step < 60; ++step) {
        const double mid = (lo + hi) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
      }
      t[i] = static_cast<float>((lo + hi) / 2);
    }
    return t;
  }();
  return TABLE;
}

// Cuts 16 bits out of a hash, so one hash gives up to four separate values; which must be 0 to 3.
float Normal(std::uint64_t bits, int which) { return NormalTable()[(bits >> (16 * which)) & 0xFFFF]; }

}  // namespace

double DustShadowModel::Dimming(double r) const {
  const double radius = diameter / 2;
  // Also covers a diameter of 0, which would otherwise divide by zero below.
  if (r >= radius) return 0;
  if (rim <= 0) {
    const double q = r * r / (radius * radius);
    return depth * (1 - q) * (1 - q);
  }
  // With diameter 20 and rim 2, r = 9 gives (10 - 9) / 2 = 0.5 of the depth. As a ring, r = 5
  // gives 0 and r = 6 gives 0.5 on the inner side; the smaller of the two slopes counts.
  double covered = std::min(1.0, (radius - r) / rim);
  if (ring) covered = std::min(covered, std::max(0.0, (r - radius / 2) / rim));
  return depth * covered;
}

double SensorModel::FlatNoise(double share) const {
  const double signal = flatLevel * maxValue * share;
  // Shot noise has a variance of signal times gain in frame units, and variances add. With the
  // default model: 0.45 * 65535 * 6.5 + 20 * 20 is about 192090, a spread of about 438.
  return std::sqrt(readNoise * readNoise + signal * gain);
}

double SensorModel::ColourShare(std::uint32_t x, std::uint32_t y) const {
  static const double SHARES[3] = {0.5, 1.0, 0.45};
  return filter == ColourFilter::None ? 1.0 : SHARES[BayerColourAt(filter, x, y)];
}

// Hands out the rows of one frame from top to bottom. It holds a reference to the sensor, which
// must outlive it.
class SyntheticFrameReader : public FrameReader {
 public:
  SyntheticFrameReader(const SyntheticSensor& sensor, bool flat, std::uint32_t frame)
      : sensor_(sensor), flat_(flat), frame_(frame) {
    format_ = {sensor.model_.width, sensor.model_.height, sensor.model_.maxValue};
  }

  bool ReadRow(std::uint16_t* row) override {
    if (y_ >= format_.height) {
      error_ = "no more rows";
      return false;
    }
    sensor_.MakeRow(flat_, frame_, y_++, row);
    return true;
  }

 private:
  const SyntheticSensor& sensor_;
  bool flat_;
  std::uint32_t frame_;
  std::uint32_t y_ = 0;
};

SyntheticSensor::SyntheticSensor(const SensorModel& model, std::vector<PlantedDefect> planted)
    : model_(model), planted_(std::move(planted)) {
  MakePixels();
}

// Works in three passes: the fixed pattern of each pixel, then the defects, then the spreads. The
// spreads come last because they depend on the dark signal and the response that the defects
// change.
void SyntheticSensor::MakePixels() {
  const SensorModel& m = model_;
  const std::uint32_t w = m.width, h = m.height;
  const std::size_t count = static_cast<std::size_t>(w) * h;
  darkMean_.resize(count);
  darkSpread_.resize(count);
  response_.resize(count);
  flatSpread_.resize(count);

  std::vector<float> columnOffsets(w);
  for (std::uint32_t x = 0; x < w; ++x) {
    columnOffsets[x] = static_cast<float>(m.columnSpread * Normal(Mix(m.seed * 7919 + x + 0xC0100000ull), 0));
  }
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  // Solves for a at the corner: a falloff of 0.25 gives 1 / sqrt(0.75) - 1 = 0.1547 for a times
  // corner2, and 1 / 1.1547^2 is 0.75 again. The falloff must be below 1. A single pixel has no
  // corner distance and gets a = 0.
  const double corner2 = cx * cx + cy * cy;
  // 1 / (1 + a r^2)^2 loses `falloff` in the corners.
  const double a = corner2 > 0 ? (1.0 / std::sqrt(1.0 - m.falloff) - 1.0) / corner2 : 0.0;
  const double level = m.flatLevel * m.maxValue;
  const std::uint64_t fixedSeed = Mix(m.seed * 0x2545F4914F6CDD1Dull);
  std::vector<double> glow(m.glow > 0 ? count : 0, 0.0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      // One hash for each pixel, with separate bits for the dark offset and the response, so the
      // two patterns are unrelated.
      const std::uint64_t fixed = Mix(fixedSeed + i);
      const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      darkMean_[i] = static_cast<float>(m.offset + m.dsnu * Normal(fixed, 0) + columnOffsets[x]);
      darkSpread_[i] = static_cast<float>(m.readNoise);
      if (m.glow > 0) glow[i] = m.glow * std::exp2(-std::hypot(x, y) / (0.1 * w));
      double shade = 1.0;
      // Overlapping shadows multiply: two that each take 0.1 leave 0.81 of the light.
      for (const DustShadowModel& d : m.shadows) shade *= 1.0 - d.Dimming(std::hypot(x - d.x, y - d.y));
      response_[i] = static_cast<float>(level * m.ColourShare(x, y) * shade / ((1.0 + a * r2) * (1.0 + a * r2)) *
                                        (1.0 + m.prnu * Normal(fixed, 1)));
    }
  }

  std::vector<bool> stuck(count, false);
  std::vector<double> extraDark = glow.empty() ? std::vector<double>(count, 0.0) : std::move(glow);
  std::vector<double> extraNoise(count, 0.0);
  // Rectangles must lie inside the sensor, as the index is not checked.
  for (const PlantedDefect& d : planted_) {
    for (std::int32_t y = d.rect.y; y < d.rect.y + d.rect.height; ++y) {
      for (std::int32_t x = d.rect.x; x < d.rect.x + d.rect.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        const double s = d.strength;
        const double flatNoise =
            m.FlatNoise(m.ColourShare(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
        switch (d.kind) {
          case PlantKind::Hot:
            // Goes into the dark signal, not the mean, so that it brings shot noise. Strength 10
            // at read noise 20 and gain 6.5 adds 200, and the variance becomes 400 + 1300, a
            // spread of about 41. Offset below shifts the mean alone.
            extraDark[i] += s * m.readNoise;
            break;
          case PlantKind::Offset:
            darkMean_[i] += static_cast<float>(s * m.readNoise);
            break;
          case PlantKind::Dead:
            response_[i] = 0;
            break;
          case PlantKind::Weak:
            response_[i] = static_cast<float>(std::max(0.0, response_[i] - s * flatNoise));
            break;
          case PlantKind::Bright:
            response_[i] += static_cast<float>(s * flatNoise);
            break;
          case PlantKind::Stuck:
            // Only marked here and applied in the last pass, so it overrides any other defect on
            // the same pixel.
            stuck[i] = true;
            break;
          case PlantKind::Noisy:
            extraNoise[i] = s * m.readNoise;
            break;
        }
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (stuck[i]) {
      darkMean_[i] = static_cast<float>(std::round(m.offset / 2));
      darkSpread_[i] = flatSpread_[i] = response_[i] = 0;
      continue;
    }
    // Dark current has its shot noise, and so has the light.
    const double darkVariance = m.readNoise * m.readNoise + extraDark[i] * m.gain + extraNoise[i] * extraNoise[i];
    darkMean_[i] += static_cast<float>(extraDark[i]);
    darkSpread_[i] = static_cast<float>(std::sqrt(darkVariance));
    flatSpread_[i] = static_cast<float>(std::sqrt(darkVariance + response_[i] * m.gain));
  }

  // The size must be a power of two, because MakeRow wraps its index with a mask.
  noise_.resize(1u << 20);
  for (std::size_t i = 0; i < noise_.size(); ++i) noise_[i] = Normal(Mix(m.seed * 0x9E37u + i), 0);
}

std::string SyntheticSensor::FramePath(bool flat, std::uint32_t index) {
  return std::string(flat ? "flat/" : "dark/") + std::to_string(index);
}

std::unique_ptr<FrameReader> SyntheticSensor::Open(bool flat, std::uint32_t index) const {
  return std::make_unique<SyntheticFrameReader>(*this, flat, index);
}

FrameOpener SyntheticSensor::Opener() const {
  // Captures the sensor by pointer, so the opener must not outlive it. Both prefixes are five
  // characters long, which is why the number starts at 5 in either case.
  return [this](const std::string& path, const RawFrameLayout*, std::string& error) -> std::unique_ptr<FrameReader> {
    const bool flat = path.rfind("flat/", 0) == 0;
    if (!flat && path.rfind("dark/", 0) != 0) {
      error = "no such frame";
      return nullptr;
    }
    return Open(flat, static_cast<std::uint32_t>(std::stoul(path.substr(5))));
  };
}

// Needs nothing from earlier rows or frames, so any row can be made alone with the same result.
// Frame, kind and row take separate bits of the seed as long as the frame number stays below 2^23.
void SyntheticSensor::MakeRow(bool flat, std::uint32_t frame, std::uint32_t y, std::uint16_t* out) const {
  const std::uint32_t w = model_.width;
  const std::size_t base = static_cast<std::size_t>(y) * w;
  const std::uint64_t rowSeed =
      Mix(model_.seed ^ (static_cast<std::uint64_t>(frame) << 40) ^ (flat ? 1ull << 63 : 0) ^ y);
  const std::size_t mask = noise_.size() - 1;
  const std::size_t start = rowSeed & mask;
  const float* mean = darkMean_.data() + base;
  const float* spread = (flat ? flatSpread_ : darkSpread_).data() + base;
  const float* response = response_.data() + base;
  const float top = static_cast<float>(model_.maxValue);
  // The row's own offset, from bits of the row's seed the start does not use.
  const float rowOffset = static_cast<float>(model_.rowNoise * Normal(Mix(rowSeed + 1), 0));
  for (std::uint32_t x = 0; x < w; ++x) {
    float value = mean[x] + rowOffset + spread[x] * noise_[(start + x) & mask];
    if (flat) value += response[x];
    // Adding 0.5 before the cast rounds to nearest: 1000.6 becomes 1001.1, then 1001. The clamp
    // comes before the cast because converting a float outside the range of the integer type is
    // undefined.
    out[x] = static_cast<std::uint16_t>(std::clamp(value + 0.5f, 0.0f, top));
  }
}

std::vector<PlantedDefect> PlaceDefects(const SensorModel& model, const std::vector<PlantRequest>& requests,
                                        std::uint64_t seed) {
  std::vector<PlantedDefect> placed;
  const auto w = static_cast<std::int32_t>(model.width), h = static_cast<std::int32_t>(model.height);
  // Two pixels of space around each, so that no two touch or share a background line.
  auto clear = [&](const DefectEntry& r) {
    for (const PlantedDefect& p : placed) {
      const DefectEntry& q = p.rect;
      // Example: a defect at x = 10 with width 3 covers 10 to 12, and another at the same height
      // must start at 15 or later, leaving 13 and 14 free.
      if (r.x < q.x + q.width + 2 && q.x < r.x + r.width + 2 && r.y < q.y + q.height + 2 && q.y < r.y + r.height + 2) {
        return false;
      }
    }
    return true;
  };
  std::uint64_t state = seed;
  auto next = [&](std::int32_t range) {
    state = Mix(state);
    // A shape that leaves no room gives 0 and avoids a remainder by zero.
    return range > 0 ? static_cast<std::int32_t>(state % static_cast<std::uint64_t>(range)) : 0;
  };
  for (const PlantRequest& order : requests) {
    const std::int32_t rw = order.width > 0 ? order.width : w, rh = order.height > 0 ? order.height : h;
    for (int n = 0; n < order.count; ++n) {
      // A rectangle that finds no free place in these tries is left out, so the result can be
      // shorter than the counts asked for.
      for (int attempt = 0; attempt < 10000; ++attempt) {
        // Whole lines start at the border; everything else keeps two pixels from it.
        const std::int32_t x = order.width > 0 ? 2 + next(w - rw - 3) : 0;
        // For height 48 and a defect one pixel high, next(44) gives 0 to 43, so y runs from 2 to
        // 45 and rows 46 and 47 stay free.
        const std::int32_t y = order.height > 0 ? 2 + next(h - rh - 3) : 0;
        const DefectEntry r{x, y, rw, rh};
        if (!clear(r)) continue;
        placed.push_back({r, order.kind, order.strength});
        break;
      }
    }
  }
  return placed;
}
