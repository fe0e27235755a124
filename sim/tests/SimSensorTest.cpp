#include "sim/model/SimSensor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using testing::HasSubstr;

SimSensorSettings NoDefects() {
  SimSensorSettings settings;
  std::fill(std::begin(settings.counts), std::end(settings.counts), 0u);
  return settings;
}

std::vector<std::uint16_t> Frame(const SimSensor& sensor, SimFrameKind kind, std::uint32_t index) {
  std::vector<std::uint16_t> frame(std::size_t{sensor.Width()} * sensor.Height());
  for (std::uint32_t y = 0; y < sensor.Height(); ++y)
    sensor.Row(kind, index, y, frame.data() + std::size_t{y} * sensor.Width());
  return frame;
}

// Per-pixel mean and temporal spread of a stack, computed plainly.
struct Stack {
  std::uint32_t width = 0, height = 0;
  std::vector<double> mean, spread;
  std::vector<std::uint16_t> first;
  std::vector<bool> constant;  // the same value in every frame
  double Mean(std::int64_t x, std::int64_t y) const { return mean[static_cast<std::size_t>(y * width + x)]; }
};

Stack Average(const SimSensor& sensor, SimFrameKind kind, std::uint32_t frames) {
  Stack stack;
  stack.width = sensor.Width();
  stack.height = sensor.Height();
  const std::size_t n = std::size_t{stack.width} * stack.height;
  std::vector<double> sum(n), squares(n);
  stack.constant.assign(n, true);
  for (std::uint32_t f = 0; f < frames; ++f) {
    const std::vector<std::uint16_t> frame = Frame(sensor, kind, f);
    if (f == 0) stack.first = frame;
    for (std::size_t i = 0; i < n; ++i) {
      sum[i] += frame[i];
      squares[i] += static_cast<double>(frame[i]) * frame[i];
      if (frame[i] != stack.first[i]) stack.constant[i] = false;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    stack.mean.push_back(sum[i] / frames);
    stack.spread.push_back(std::sqrt(std::max(0.0, (squares[i] - sum[i] * sum[i] / frames) / (frames - 1))));
  }
  return stack;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The median of the 24 neighbours in a 5 x 5 window (those inside the sensor).
double Neighbourhood(const std::vector<double>& values, std::uint32_t width, std::uint32_t height, std::int64_t x,
                     std::int64_t y) {
  std::vector<double> around;
  for (std::int64_t dy = -2; dy <= 2; ++dy)
    for (std::int64_t dx = -2; dx <= 2; ++dx) {
      const std::int64_t nx = x + dx, ny = y + dy;
      if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height)
        around.push_back(values[static_cast<std::size_t>(ny * width + nx)]);
    }
  return Median(around);
}

TEST(SimSensor, SameSeedGivesTheSameFramesAndAnotherSeedOthers) {
  SimSensorSettings settings = NoDefects();
  settings.Count(SimDefectKind::Hot) = 3;
  SimSensor a, b, other;
  std::string error;
  ASSERT_TRUE(a.Build(settings, 96, 64, error)) << error;
  ASSERT_TRUE(b.Build(settings, 96, 64, error)) << error;
  settings.seed = 2;
  ASSERT_TRUE(other.Build(settings, 96, 64, error)) << error;

  for (const SimFrameKind kind : {SimFrameKind::Dark, SimFrameKind::Flat}) {
    const std::vector<std::uint16_t> frame = Frame(a, kind, 3);
    EXPECT_EQ(frame, Frame(b, kind, 3));
    // Rows come out the same in any order.
    std::vector<std::uint16_t> row(96);
    b.Row(kind, 3, 40, row.data());
    EXPECT_TRUE(std::equal(row.begin(), row.end(), frame.begin() + 40 * 96));

    const std::vector<std::uint16_t> later = Frame(a, kind, 4), elsewhere = Frame(other, kind, 3);
    std::size_t sameInLater = 0, sameElsewhere = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      sameInLater += frame[i] == later[i];
      sameElsewhere += frame[i] == elsewhere[i];
    }
    // Temporal noise of tens of DN: equal samples are rare.
    EXPECT_LT(sameInLater, frame.size() / 10);
    EXPECT_LT(sameElsewhere, frame.size() / 10);
  }
  EXPECT_EQ(a.Truth().Count(), 3u);
  std::vector<DefectEntry> mine, theirs;
  for (const auto& keyed : a.Truth()) mine.push_back(keyed.second);
  for (const auto& keyed : other.Truth()) theirs.push_back(keyed.second);
  EXPECT_NE(mine, theirs);
}

// The generator is our own arithmetic throughout, so a frame is the same
// bit for bit with every compiler and standard library. This sum was taken
// natively and must come out the same under Wine; it changes only when the
// model does.
TEST(SimSensor, FramesAreTheSameOnEveryPlatform) {
  SimSensorSettings settings;
  settings.Count(SimDefectKind::Row) = 0;
  SimSensor sensor;
  std::string error;
  ASSERT_TRUE(sensor.Build(settings, 512, 384, error)) << error;
  std::uint64_t sum = 0;
  for (const SimFrameKind kind : {SimFrameKind::Dark, SimFrameKind::Flat})
    for (std::uint16_t v : Frame(sensor, kind, 1)) sum = sum * 1000003u + v;
  EXPECT_EQ(sum, 1611299427081026754u);
}

// Dark signal scales with the exposure and doubles every `doubling` degrees;
// the offset and the dark current's spread stay each pixel's own; a tail
// pixel's excess grows with the exposure, and enters the truth where it
// stands out. Measured plainly from the frames.
TEST(SimSensor, DarkSignalFollowsExposureAndTemperature) {
  SimSensorSettings settings = NoDefects();
  settings.dark = 40;
  settings.darkSpreadPercent = 20;
  settings.temperature = 34;  // two doublings above 20 C
  SimSensor sensor;
  std::string error;
  ASSERT_TRUE(sensor.Build(settings, 96, 64, error)) << error;
  ASSERT_TRUE(sensor.PlantDarkCurrent(40, 30, 2000));  // DN a second at 20 C
  const std::size_t tail = 30 * 96 + 40;
  std::vector<double> level;
  std::vector<Stack> stacks;
  for (const double exposure : {0.1, 0.5}) {
    sensor.SetExposure(exposure);
    stacks.push_back(Average(sensor, SimFrameKind::Dark, 24));
    level.push_back(Median(stacks.back().mean));
  }
  // 40 DN at 100 ms, x 4 for the temperature: 160 DN more for each 100 ms.
  EXPECT_NEAR(level[1] - level[0], 4 * 160.0, 15.0);
  // The pixels' own dark currents: their growth spreads by 20 %.
  std::vector<double> growth;
  for (std::size_t i = 0; i < stacks[0].mean.size(); ++i)
    if (i != tail) growth.push_back(stacks[1].mean[i] - stacks[0].mean[i]);
  std::vector<double> deviation;
  const double typical = Median(growth);
  for (double g : growth) deviation.push_back(std::fabs(g - typical));
  EXPECT_NEAR(1.4826 * Median(deviation) / typical, 0.20, 0.04);
  // The tail pixel: 2000 DN a second x 4, over 400 ms, beside its own
  // ordinary part (3 spreads of it: 3 x 20 % of 640 DN, and its shot noise).
  EXPECT_NEAR((stacks[1].mean[tail] - stacks[0].mean[tail]) - (level[1] - level[0]), 2000 * 4 * 0.4, 450.0);
  // In the truth at 1 s, not at 1 ms.
  EXPECT_EQ(sensor.TruthAt(0.001, 16).Count(), 0u);
  EXPECT_EQ(sensor.TruthAt(1.0, 16).Count(), 1u);
  // Taken place: nothing else goes where a defect or another tail pixel is.
  EXPECT_FALSE(sensor.PlantDarkCurrent(41, 30, 100));
  EXPECT_FALSE(sensor.PlantDarkCurrent(96, 0, 100));
}

TEST(SimSensor, NoiseFiguresComeOutAsDescribed) {
  SimSensorSettings settings = NoDefects();
  settings.columnNoise = 0;  // measured on its own below
  settings.falloffPercent = 0;
  SimSensor sensor;
  std::string error;
  ASSERT_TRUE(sensor.Build(settings, 128, 96, error)) << error;
  const Stack dark = Average(sensor, SimFrameKind::Dark, 16);
  const Stack flat = Average(sensor, SimFrameKind::Flat, 16);

  const double readAndShot = std::sqrt(20.0 * 20 + 50 * 6.5);
  EXPECT_NEAR(Median(dark.mean), 2000 + 50, 2);
  EXPECT_NEAR(Median(dark.spread), readAndShot, readAndShot * 0.05);
  // One frame's spread about the level: DSNU and temporal noise together.
  const double level = Median(dark.mean);
  std::vector<double> deviation;
  for (std::uint16_t v : dark.first) deviation.push_back(std::abs(v - level));
  EXPECT_NEAR(Median(deviation) * 1.4826, std::sqrt(10.0 * 10 + readAndShot * readAndShot), 2);

  // Flat: half of full scale, PRNU of 1 % of the light, and its shot noise.
  const double light = 0.5 * 65535 - 2050;
  EXPECT_NEAR(Median(flat.mean), 0.5 * 65535, 30);
  EXPECT_NEAR(Median(flat.spread), std::sqrt(readAndShot * readAndShot + light * 6.5), 25);
  std::vector<double> response;
  for (std::size_t i = 0; i < flat.mean.size(); ++i) response.push_back(flat.mean[i] - dark.mean[i]);
  const double centre = Median(response);
  std::vector<double> fromCentre;
  for (double r : response) fromCentre.push_back(std::abs(r - centre));
  // PRNU plus what is left of the shot and read noise in 16-frame means.
  const double expected = std::sqrt(std::pow(0.01 * light, 2) + (light * 6.5 + 2 * readAndShot * readAndShot) / 16);
  EXPECT_NEAR(Median(fromCentre) * 1.4826, expected, expected * 0.1);
}

TEST(SimSensor, LightFallsOffTowardTheCornersAndSaturatesAtFullScale) {
  SimSensorSettings settings = NoDefects();
  settings.falloffPercent = 40;
  SimSensor dim;
  std::string error;
  ASSERT_TRUE(dim.Build(settings, 200, 100, error)) << error;
  const Stack flat = Average(dim, SimFrameKind::Flat, 4);
  const double light = dim.CentreSignal(), level = 2050;
  EXPECT_NEAR(flat.Mean(100, 50), level + light, light * 0.05);
  EXPECT_NEAR(flat.Mean(0, 0), level + light * 0.6, light * 0.05);
  EXPECT_NEAR(flat.Mean(199, 99), level + light * 0.6, light * 0.05);
  EXPECT_NEAR(flat.Mean(0, 50), level + light * (1 - 0.4 * 0.8), light * 0.05);  // (100 / 111.8)^2 of the way

  settings.flatPercent = 100;
  settings.falloffPercent = 0;
  SimSensor bright;
  ASSERT_TRUE(bright.Build(settings, 64, 32, error)) << error;
  const std::vector<std::uint16_t> frame = Frame(bright, SimFrameKind::Flat, 0);
  const auto full = std::count(frame.begin(), frame.end(), 65535);
  EXPECT_GT(full, static_cast<long>(frame.size() / 5));  // noise above full scale is clipped, not wrapped
  EXPECT_GT(*std::min_element(frame.begin(), frame.end()), 60000);
}

class PlantedDefects : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    SimSensorSettings settings;
    settings.columnNoise = 5;
    const std::uint32_t counts[SIM_DEFECT_KINDS] = {6, 6, 3, 4, 4, 6, 1, 2, 1, 2};
    std::copy(std::begin(counts), std::end(counts), settings.counts);
    settings.strengthLow = 12;
    settings.strengthHigh = 30;
    sensor_ = new SimSensor;
    std::string error;
    ASSERT_TRUE(sensor_->Build(settings, 200, 150, error)) << error;
    dark_ = new Stack(Average(*sensor_, SimFrameKind::Dark, 16));
    flat_ = new Stack(Average(*sensor_, SimFrameKind::Flat, 16));
    response_ = new std::vector<double>(dark_->mean.size());
    for (std::size_t i = 0; i < response_->size(); ++i) (*response_)[i] = flat_->mean[i] - dark_->mean[i];
  }
  static void TearDownTestSuite() {
    delete sensor_;
    delete dark_;
    delete flat_;
    delete response_;
  }

  static SimSensor* sensor_;
  static Stack* dark_;
  static Stack* flat_;
  static std::vector<double>* response_;
};
SimSensor* PlantedDefects::sensor_ = nullptr;
Stack* PlantedDefects::dark_ = nullptr;
Stack* PlantedDefects::flat_ = nullptr;
std::vector<double>* PlantedDefects::response_ = nullptr;

TEST_F(PlantedDefects, TruthListsEveryPlantedDefectApart) {
  const std::vector<SimPlantedDefect>& planted = sensor_->Planted();
  ASSERT_EQ(planted.size(), 35u);
  EXPECT_EQ(sensor_->Truth().Count(), planted.size());
  for (const SimPlantedDefect& d : planted) {
    const DefectEntry& e = d.entry;
    EXPECT_TRUE(e.x >= 0 && e.y >= 0 && e.x + e.width <= 200 && e.y + e.height <= 150);
    switch (d.kind) {
      case SimDefectKind::Column:
        EXPECT_TRUE(e.y == 0 && e.width == 1 && e.height == 150);
        break;
      case SimDefectKind::Row:
        EXPECT_TRUE(e.x == 0 && e.height == 1 && e.width == 200);
        break;
      case SimDefectKind::PartialColumn:
        EXPECT_TRUE(e.width == 1 && e.height >= 9 && e.height <= 75);
        break;
      case SimDefectKind::PartialRow:
        EXPECT_TRUE(e.height == 1 && e.width >= 12 && e.width <= 100);
        break;
      case SimDefectKind::Cluster:
        EXPECT_TRUE(e.width <= 3 && e.height <= 3 && e.width * e.height >= 2);
        break;
      default:
        EXPECT_TRUE(e.width == 1 && e.height == 1);
    }
    if (d.kind != SimDefectKind::Stuck) {
      EXPECT_TRUE(d.strength >= 12 && d.strength <= 30);
    }
  }
}

TEST_F(PlantedDefects, EachPixelDefectShowsItsStrength) {
  const std::uint32_t w = sensor_->Width(), h = sensor_->Height();
  for (const SimPlantedDefect& d : sensor_->Planted()) {
    const std::int64_t x = d.entry.x, y = d.entry.y;
    const std::size_t i = static_cast<std::size_t>(y * w + x);
    const double darkDeviation = dark_->mean[i] - Neighbourhood(dark_->mean, w, h, x, y);
    const double responseRatio = (*response_)[i] / Neighbourhood(*response_, w, h, x, y);
    const double flatShare = sensor_->FlatUnit() / sensor_->CentreSignal();
    SCOPED_TRACE(std::string(SimDefectKindName(d.kind)) + " at " + std::to_string(x) + ", " + std::to_string(y));
    switch (d.kind) {
      case SimDefectKind::Hot:
        // The pixel's own DSNU, column offset and what is left of its temporal noise.
        EXPECT_NEAR(darkDeviation, d.strength * sensor_->DarkUnit(), 60);
        break;
      case SimDefectKind::Dead:
        EXPECT_NEAR(responseRatio, std::max(0.0, 1 - d.strength * flatShare), 0.04);
        EXPECT_LT(std::abs(darkDeviation), 60);
        break;
      case SimDefectKind::Bright:
        EXPECT_NEAR(responseRatio, 1 + d.strength * flatShare, 0.04);
        break;
      case SimDefectKind::Stuck:
        EXPECT_TRUE(dark_->constant[i] && flat_->constant[i]);
        EXPECT_EQ(dark_->first[i], flat_->first[i]);
        break;
      case SimDefectKind::Noisy:
        // Sixteen frames estimate a spread within about a fifth.
        EXPECT_NEAR(dark_->spread[i] / sensor_->NoiseUnit(), d.strength, d.strength * 0.4);
        // Its mean wanders by a quarter of that spread.
        EXPECT_LT(std::abs(darkDeviation), d.strength * sensor_->NoiseUnit() + 60);
        break;
      default:
        break;
    }
  }
}

TEST_F(PlantedDefects, LinesAreOffsetAlongTheirLength) {
  const std::uint32_t w = sensor_->Width();
  for (const SimPlantedDefect& d : sensor_->Planted()) {
    const bool vertical = d.kind == SimDefectKind::Column || d.kind == SimDefectKind::PartialColumn;
    if (!vertical && d.kind != SimDefectKind::Row && d.kind != SimDefectKind::PartialRow) continue;
    // Each pixel against the pixels 3 away on both sides across the line.
    std::vector<double> offsets;
    const std::int32_t length = vertical ? d.entry.height : d.entry.width;
    for (std::int32_t i = 0; i < length; ++i) {
      const std::int64_t x = vertical ? d.entry.x : d.entry.x + i, y = vertical ? d.entry.y + i : d.entry.y;
      const std::int64_t ax = vertical ? 3 : 0, ay = vertical ? 0 : 3;
      const std::int64_t h = sensor_->Height();
      if (x - ax < 0 || y - ay < 0 || x + ax >= w || y + ay >= h) continue;
      offsets.push_back(dark_->Mean(x, y) - (dark_->Mean(x - ax, y - ay) + dark_->Mean(x + ax, y + ay)) / 2);
    }
    SCOPED_TRACE(SimDefectKindName(d.kind));
    ASSERT_GE(offsets.size(), 5u);
    EXPECT_NEAR(std::abs(Median(offsets)), d.strength * sensor_->DarkUnit(), 40);
  }
}

TEST_F(PlantedDefects, NothingStandsOutOutsideTheTruth) {
  const std::uint32_t w = sensor_->Width(), h = sensor_->Height();
  const DefectTable truth = sensor_->Truth();
  std::size_t outstanding = 0, inClusters = 0;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t{y} * w + x;
      const bool hot = std::abs(dark_->mean[i] - Neighbourhood(dark_->mean, w, h, x, y)) > 8 * 13.0;
      const bool dead = std::abs((*response_)[i] / Neighbourhood(*response_, w, h, x, y) - 1) > 0.08;
      if (!hot && !dead) continue;
      ++outstanding;
      const DefectEntry* owner = nullptr;
      for (const auto& keyed : truth) {
        const DefectEntry& e = keyed.second;
        if (std::int32_t(x) >= e.x && std::int32_t(x) < e.x + e.width && std::int32_t(y) >= e.y &&
            std::int32_t(y) < e.y + e.height)
          owner = &e;
      }
      EXPECT_TRUE(owner) << "pixel " << x << ", " << y << " stands out but is not planted";
      if (owner && (owner->width > 1 && owner->height > 1)) ++inClusters;
    }
  }
  EXPECT_GT(outstanding, 20u);
  EXPECT_GT(inClusters, 0u);
}

TEST(SimSensor, RefusesUnusableFiguresAndCrowdedSensors) {
  struct Case {
    std::uint32_t width, height;
    SimSensorSettings settings;
    const char* message;
  };
  SimSensorSettings noGain = NoDefects(), dimFlat = NoDefects(), silent = NoDefects(), crowded = NoDefects(),
                    longLines = NoDefects();
  noGain.gain = 0;
  dimFlat.flatPercent = 3;
  silent.dsnu = silent.readNoise = silent.dark = 0;
  crowded.Count(SimDefectKind::Hot) = 200;
  longLines.Count(SimDefectKind::PartialRow) = 1;
  for (const Case& c :
       {Case{0, 10, NoDefects(), "the sensor is 0 x 10"},
        Case{70000, 10, NoDefects(), "frames need 1 to 65535 on each side"},
        Case{64, 48, noGain, "the gain must be above 0"},
        Case{64, 48, dimFlat, "the flat level is not above the dark level"}, Case{64, 48, silent, "no noise"},
        Case{32, 24, crowded, "cannot place 200 hot defects apart from the others on a 32 x 24 sensor"},
        Case{10, 10, longLines, "cannot place 1 partial-row defects"}}) {
    SimSensor sensor;
    std::string error;
    EXPECT_FALSE(sensor.Build(c.settings, c.width, c.height, error));
    EXPECT_THAT(error, HasSubstr(c.message));
  }
}

}  // namespace

namespace {

// The median of the same-colour neighbours two pixels apart (a 5 x 5 window
// of the pixel's own phase).
double SameColourNeighbourhood(const std::vector<double>& values, std::uint32_t width, std::uint32_t height,
                               std::int64_t x, std::int64_t y) {
  std::vector<double> around;
  for (std::int64_t dy = -4; dy <= 4; dy += 2)
    for (std::int64_t dx = -4; dx <= 4; dx += 2) {
      const std::int64_t nx = x + dx, ny = y + dy;
      if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height)
        around.push_back(values[static_cast<std::size_t>(ny * width + nx)]);
    }
  return Median(around);
}

TEST(SimSensor, AColourFilterGivesEachPhaseItsShareAndDefectsTheirColoursUnits) {
  SimSensorSettings settings = NoDefects();
  settings.filter = ColourFilter::GRBG;
  settings.falloffPercent = 0;
  settings.Count(SimDefectKind::Dead) = 12;
  settings.Count(SimDefectKind::Bright) = 8;
  settings.strengthLow = 12;
  settings.strengthHigh = 20;
  SimSensor sensor;
  std::string error;
  ASSERT_TRUE(sensor.Build(settings, 120, 90, error)) << error;
  const Stack dark = Average(sensor, SimFrameKind::Dark, 8);
  const Stack flat = Average(sensor, SimFrameKind::Flat, 8);
  std::vector<double> response(dark.mean.size());
  for (std::size_t i = 0; i < response.size(); ++i) response[i] = flat.mean[i] - dark.mean[i];

  // GRBG: green at (0,0) and (1,1), red at (1,0), blue at (0,1).
  const double shares[2][2] = {{1.0, 0.55}, {0.45, 1.0}};
  std::vector<double> phase[2][2];
  for (std::uint32_t y = 0; y < 90; ++y)
    for (std::uint32_t x = 0; x < 120; ++x) phase[y % 2][x % 2].push_back(response[y * 120 + x]);
  const double green = Median(phase[0][0]);
  EXPECT_NEAR(green, sensor.CentreSignal(), sensor.CentreSignal() * 0.01);
  for (int py = 0; py < 2; ++py)
    for (int px = 0; px < 2; ++px) EXPECT_NEAR(Median(phase[py][px]) / green, shares[py][px], 0.01) << px << py;

  for (const SimPlantedDefect& d : sensor.Planted()) {
    const std::int64_t x = d.entry.x, y = d.entry.y;
    const double signal = sensor.CentreSignal() * shares[y % 2][x % 2];
    const double prnu = settings.prnuPercent / 100 * signal;
    const double unit = std::sqrt(sensor.DarkUnit() * sensor.DarkUnit() + prnu * prnu + signal * settings.gain);
    const double ratio =
        response[static_cast<std::size_t>(y * 120 + x)] / SameColourNeighbourhood(response, 120, 90, x, y);
    const double expected =
        d.kind == SimDefectKind::Dead ? std::max(0.0, 1 - d.strength * unit / signal) : 1 + d.strength * unit / signal;
    EXPECT_NEAR(ratio, expected, 0.05) << SimDefectKindName(d.kind) << " at " << x << ", " << y;
  }
}

}  // namespace

namespace {

// The light at (x, y) over 8 flat frames of dusty against those of clean.
double LightRatio(const SimSensor& clean, const SimSensor& dusty, const SimSensorSettings& settings, std::uint32_t x,
                  std::uint32_t y) {
  std::vector<std::uint16_t> rowA(clean.Width()), rowB(dusty.Width());
  double sumA = 0, sumB = 0;
  for (std::uint32_t f = 0; f < 8; ++f) {
    clean.Row(SimFrameKind::Flat, f, y, rowA.data());
    dusty.Row(SimFrameKind::Flat, f, y, rowB.data());
    sumA += rowA[x] - settings.offset - settings.dark;
    sumB += rowB[x] - settings.offset - settings.dark;
  }
  return sumB / sumA;
}

// The share of the light the shadows leave at pixel (x, y), by their stated profile.
double ExpectedShade(const std::vector<SimSensor::DustShadow>& shadows, std::uint32_t x, std::uint32_t y) {
  double expected = 1.0;
  for (const SimSensor::DustShadow& o : shadows) {
    const double dx = x + 0.5 - o.x, dy = y + 0.5 - o.y, q = (dx * dx + dy * dy) / (o.diameter * o.diameter / 4);
    if (q < 1) expected *= 1 - o.depth * (1 - q) * (1 - q);
  }
  return expected;
}

// The same 320 x 240 sensor without dust (a) and with 4 shadows (b).
class SimSensorDust : public testing::Test {
 protected:
  void SetUp() override {
    clean_.seed = 11;
    SimSensorSettings dusty = clean_;
    dusty.dust = 4;
    std::string error;
    ASSERT_TRUE(a_.Build(clean_, 320, 240, error)) << error;
    ASSERT_TRUE(b_.Build(dusty, 320, 240, error)) << error;
  }
  SimSensorSettings clean_;
  SimSensor a_, b_;
};

TEST_F(SimSensorDust, DimsTheFlatsSoftlyAndMovesNoDefect) {
  ASSERT_EQ(b_.Shadows().size(), 4u);
  ASSERT_EQ(a_.Planted().size(), b_.Planted().size());
  for (std::size_t i = 0; i < a_.Planted().size(); ++i) EXPECT_EQ(a_.Planted()[i].entry, b_.Planted()[i].entry);
  for (const SimSensor::DustShadow& d : b_.Shadows()) {
    EXPECT_TRUE(d.diameter >= 20 && d.diameter <= 80 && d.depth >= 0.03 && d.depth <= 0.15);
    // The light at its centre against the same sensor without dust.
    const auto x = static_cast<std::uint32_t>(std::min(319.0, d.x)),
               y = static_cast<std::uint32_t>(std::min(239.0, d.y));
    EXPECT_NEAR(LightRatio(a_, b_, clean_, x, y), ExpectedShade(b_.Shadows(), x, y), 0.02);
  }
}

// Flats at f/16: each shadow half as wide, twice as deep and 4 % farther out
// than at f/4, and the light in the frames dimmed so at the new centre.
TEST_F(SimSensorDust, FlatsAtAnotherApertureMoveAndResizeIt) {
  b_.SetAperture(16);
  const std::vector<SimSensor::DustShadow> cast = b_.ShadowsAt(16);
  ASSERT_EQ(cast.size(), b_.Shadows().size());
  for (std::size_t k = 0; k < cast.size(); ++k) {
    const SimSensor::DustShadow& d = b_.Shadows()[k];
    EXPECT_NEAR(cast[k].diameter, d.diameter / 2, 1e-9);
    EXPECT_NEAR(cast[k].depth, d.depth * 2, 1e-9);
    EXPECT_NEAR(cast[k].x - 160, (d.x - 160) * 1.04, 1e-9);
    EXPECT_NEAR(cast[k].y - 120, (d.y - 120) * 1.04, 1e-9);
    const double cx = std::clamp(cast[k].x, 0.0, 319.0), cy = std::clamp(cast[k].y, 0.0, 239.0);
    const auto x = static_cast<std::uint32_t>(cx), y = static_cast<std::uint32_t>(cy);
    EXPECT_NEAR(LightRatio(a_, b_, clean_, x, y), ExpectedShade(cast, x, y), 0.02);
  }
}

}  // namespace
