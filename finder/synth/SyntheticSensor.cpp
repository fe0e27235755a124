/*
 * Makes repeatable dark and flat frames, row by row, from a sensor model and a list of planted
 * defects. Random values are hashed from the seed, the frame and the pixel's index instead of
 * drawn from a running generator, so a row comes out the same whenever it is made. The constructor
 * sorts the defects into rows and fixes the column offsets; readers then pull rows through
 * MakeRow. Readers and the opener refer to the sensor, which must outlive them.
 */
#include "finder/synth/SyntheticSensor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A SplitMix64 step: neighbouring inputs give unrelated outputs, so callers may form seeds by
// simply adding a pixel's index.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Normal quantiles at 65536 evenly spaced probabilities: 16 random bits give
// one normal value (tails cut at about 4.3).
const std::array<float, 65536>& NormalTable() {
  static const std::array<float, 65536> table = [] {
    std::array<float, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      // The half step keeps p off 0 and 1, where the quantile would be infinite.
      const double p = (static_cast<double>(i) + 0.5) / 65536.0;
      double lo = -10, hi = 10;
      // Bisects the normal distribution function; 60 halvings of an interval of 20 go past double
      // precision.
      for (int step = 0; step < 60; ++step) {
        const double mid = (lo + hi) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
      }
      t[i] = static_cast<float>((lo + hi) / 2);
    }
    return t;
  }();
  return table;
}

// Each `which` from 0 to 3 takes its own 16 bits, so one hash gives up to four separate normal
// values.
float Normal(std::uint64_t bits, int which) { return NormalTable()[(bits >> (16 * which)) & 0xFFFF]; }

}  // namespace

double SensorModel::FlatNoise() const {
  // Variances add: with a read noise of 3, a signal of 1000 and a gain of 0.4 the result is sqrt(9
  // + 400), about 20.2.
  const double signal = flatLevel * maxValue;
  return std::sqrt(readNoise * readNoise + signal * gain);
}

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
    : model_(model), planted_(std::move(planted)), rows_(model.height), columnOffsets_(model.width) {
  for (const PlantedDefect& d : planted_) {
    for (std::int32_t y = d.rect.y; y < d.rect.y + d.rect.height; ++y) {
      // The last column is inclusive, and the pointer leads into planted_, which must not change
      // afterwards. Rows are indexed unchecked, so a defect must lie within the frame's height.
      rows_[static_cast<std::size_t>(y)].push_back({d.rect.x, d.rect.x + d.rect.width - 1, &d});
    }
  }
  for (auto& row : rows_) {
    // MakeRow passes over each row once from left to right and relies on this order.
    std::sort(row.begin(), row.end(), [](const RowDefect& a, const RowDefect& b) { return a.x0 < b.x0; });
  }
  for (std::uint32_t x = 0; x < model.width; ++x) {
    columnOffsets_[x] = static_cast<float>(model.columnSpread * Normal(Mix(model.seed * 7919 + x + 0xC0100000ull), 0));
  }
  NormalTable();
}

std::string SyntheticSensor::FramePath(bool flat, std::uint32_t index) {
  return std::string(flat ? "flat/" : "dark/") + std::to_string(index);
}

std::unique_ptr<FrameReader> SyntheticSensor::Open(bool flat, std::uint32_t index) const {
  return std::make_unique<SyntheticFrameReader>(*this, flat, index);
}

FrameOpener SyntheticSensor::Opener() const {
  return [this](const std::string& path, const RawFrameLayout*, std::string& error) -> std::unique_ptr<FrameReader> {
    const bool flat = path.rfind("flat/", 0) == 0;
    if (!flat && path.rfind("dark/", 0) != 0) {
      error = "no such frame";
      return nullptr;
    }
    // Both prefixes are five characters long, so the frame's number starts at the same place in
    // either.
    return Open(flat, static_cast<std::uint32_t>(std::stoul(path.substr(5))));
  };
}

void SyntheticSensor::MakeRow(bool flat, std::uint32_t frame, std::uint32_t y, std::uint16_t* out) const {
  const SensorModel& m = model_;
  const std::uint32_t w = m.width;
  const double cx = (w - 1) / 2.0, cy = (m.height - 1) / 2.0;
  const double corner2 = cx * cx + cy * cy;
  // 1 / (1 + a r^2)^2 loses `falloff` in the corners.
  const double a = corner2 > 0 ? (1.0 / std::sqrt(1.0 - m.falloff) - 1.0) / corner2 : 0.0;
  const double level = m.flatLevel * m.maxValue;
  const double flatNoise = m.FlatNoise();
  // Temporal noise differs by frame and between dark and flat; frame numbers below 2^23 stay clear
  // of the flat bit. The fixed pattern's seed leaves the frame out, so it repeats in all of them.
  const std::uint64_t frameSeed = Mix(m.seed ^ (static_cast<std::uint64_t>(frame) << 40) ^ (flat ? 1ull << 63 : 0));
  const std::uint64_t fixedSeed = Mix(m.seed * 0x2545F4914F6CDD1Dull);
  const std::vector<RowDefect>& defects = rows_[y];
  const double dy2 = (y - cy) * (y - cy);
  std::size_t next = 0;

  for (std::uint32_t x = 0; x < w; ++x) {
    const std::uint64_t index = static_cast<std::uint64_t>(y) * w + x;
    const std::uint64_t fixed = Mix(fixedSeed + index);
    const std::uint64_t noise = Mix(frameSeed + index);
    double dark = m.offset + m.dsnu * Normal(fixed, 0) + columnOffsets_[x];
    double extraDark = 0, extraNoise = 0;
    double response = 0;
    if (flat) {
      const double r2 = (x - cx) * (x - cx) + dy2;
      // With a falloff of 0.36 the bracket is 1 / sqrt(0.64) = 1.25 in the corner, which leaves 1
      // / 1.5625 = 0.64 of the light.
      const double light = 1.0 / ((1.0 + a * r2) * (1.0 + a * r2));
      response = level * light * (1.0 + m.prnu * Normal(fixed, 1));
    }
    bool stuck = false;
    // Planted defects never overlap: those of this row are in order of x.
    while (next < defects.size() && defects[next].x1 < static_cast<std::int32_t>(x)) ++next;
    // Starts at the first defect that has not ended and stops at the first that begins further
    // right.
    for (std::size_t i = next; i < defects.size() && defects[i].x0 <= static_cast<std::int32_t>(x); ++i) {
      const RowDefect& d = defects[i];
      const double s = d.defect->strength;
      switch (d.defect->kind) {
        // Hot signal goes into extraDark and so brings shot noise with it; Offset shifts the level
        // without adding any.
        case PlantKind::Hot: extraDark += s * m.readNoise; break;
        case PlantKind::Offset: dark += s * m.readNoise; break;
        case PlantKind::Dead: response = 0; break;
        // Held at 0 so that the square root for the shot noise gets no negative response; in a
        // dark frame it stays 0.
        case PlantKind::Weak: response = std::max(0.0, response - s * flatNoise); break;
        case PlantKind::Bright: response += flat ? s * flatNoise : 0.0; break;
        case PlantKind::Stuck: stuck = true; break;
        case PlantKind::Noisy: extraNoise = s * m.readNoise; break;
      }
    }
    // A stuck pixel has the same value in every frame, without noise: an offset of 101 gives
    // round(50.5) = 51.
    if (stuck) {
      out[x] = static_cast<std::uint16_t>(std::min<double>(m.maxValue, std::max(0.0, std::round(m.offset / 2))));
      continue;
    }
    // Shot variance is signal times gain: a response of 200 at a gain of 0.5 spreads by 10.
    const double shot = std::sqrt((response + extraDark) * m.gain);
    const double value = dark + extraDark + response + m.readNoise * Normal(noise, 0) + shot * Normal(noise, 1) +
                         extraNoise * Normal(noise, 2);
    // Clamped before the cast, as noise can carry the value below 0 or past the sensor's maximum.
    out[x] = static_cast<std::uint16_t>(std::clamp(std::round(value), 0.0, static_cast<double>(m.maxValue)));
  }
}

std::vector<PlantedDefect> PlaceDefects(const SensorModel& model, const std::vector<PlantSpec>& specs,
                                        std::uint64_t seed) {
  std::vector<PlantedDefect> placed;
  const auto w = static_cast<std::int32_t>(model.width), h = static_cast<std::int32_t>(model.height);
  // Two pixels of space around each, so that no two touch or share a background line.
  auto clear = [&](const DefectEntry& r) {
    for (const PlantedDefect& p : placed) {
      const DefectEntry& q = p.rect;
      // A one-pixel defect at x = 10 keeps columns 11 and 12 free, so the next in its row may
      // begin at 13.
      if (r.x < q.x + q.width + 2 && q.x < r.x + r.width + 2 && r.y < q.y + q.height + 2 && q.y < r.y + r.height + 2) {
        return false;
      }
    }
    return true;
  };
  std::uint64_t state = seed;
  auto next = [&](std::int32_t range) {
    state = Mix(state);
    // The modulo needs a positive range; any other gives 0.
    return range > 0 ? static_cast<std::int32_t>(state % static_cast<std::uint64_t>(range)) : 0;
  };
  for (const PlantSpec& spec : specs) {
    const std::int32_t rw = spec.width > 0 ? spec.width : w, rh = spec.height > 0 ? spec.height : h;
    for (int n = 0; n < spec.count; ++n) {
      // Draws places until one is clear. A defect that finds none in these attempts is left out,
      // so the result can be shorter than the specs ask; a whole row and a whole column always
      // cross, so only one of the two kinds can be placed.
      for (int attempt = 0; attempt < 10000; ++attempt) {
        // Whole lines start at the border; everything else keeps two pixels from it.
        const std::int32_t x = spec.width > 0 ? 2 + next(w - rw - 3) : 0;
        // With h = 100 and rh = 1, next(96) gives 0 to 95, so y runs from 2 to 97.
        const std::int32_t y = spec.height > 0 ? 2 + next(h - rh - 3) : 0;
        const DefectEntry r{x, y, rw, rh};
        if (!clear(r)) continue;
        placed.push_back({r, spec.kind, spec.strength});
        break;
      }
    }
  }
  return placed;
}
