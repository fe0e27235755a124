// The simulated camera's image sensor: the linear sensor model and planted
// defects, giving dark and flat frames row by row, the same for the same seed.
//
// A sample, in DN of the 16-bit output (full scale 65535, one DN per step):
//   offset + column offset (fixed per column) + DSNU (fixed per pixel)
//   + dark signal with its shot noise + read noise (temporal)
//   + in flat frames: light x fall-off x (1 + PRNU, fixed per pixel), with its
//     shot noise
// rounded and clipped to 0..65535. Shot noise counts electrons: a signal of
// S DN has variance S x gain (gain in DN per electron).
//
// Defect strengths are in units of the sensor's noise:
//   dark unit  = one dark frame's spread about the local level:
//                sqrt(dsnu^2 + read^2 + dark x gain)
//   flat unit  = one flat frame's spread at the centre:
//                sqrt(dark unit^2 + (prnu x S)^2 + S x gain), S the light there
//   noise unit = the temporal spread of a dark sample: sqrt(read^2 + dark x gain)
// hot: dark signal + k dark units (with its shot noise); dead: response
// lowered by k flat units (none left at most); bright: raised by k flat
// units; noisy: temporal spread k noise units; stuck: one value in every
// frame; columns and rows, whole or partial: offset by k dark units, either
// sign, in dark and flat alike; clusters: 2 to 5 touching hot or dead pixels.
//
// With a colour filter (a Bayer pattern), the light each pixel answers is
// its colour's share (green 1, red 0.55, blue 0.45: a white light), and the
// flat unit of dead and bright pixels is that of the pixel's own colour.
//
// Exposure and temperature: `dark` is the mean dark signal at the reference
// exposure (100 ms) and temperature (20 C), today's frames. Each pixel's dark
// current is its own: ordinary pixels spread around the mean by
// darkSpreadPercent, and hotTail pixels form a long tail, each with an extra
// dark current drawn log-uniformly from 0.3 to 1000 times the mean (placed
// apart from the defects, on a random stream of their own). Every dark
// signal (a planted hot pixel's too) scales with the exposure and doubles
// for every `doubling` degrees above 20 C; offsets, DSNU and the light of the
// flats do not change. Tail pixels are in the truth only at an exposure
// where they stand out (TruthAt).
//
// Dust shadows (none by default) dim the flat's light softly: each 20 to 80
// pixels across and 3 to 15 % deep at its centre, falling smoothly to
// nothing at its rim. They are not defects and are not in the truth.
// Those figures are at the reference aperture, f/4. Flats taken at another
// aperture F (SetAperture) cast each shadow sqrt(4 / F) times as wide and
// sqrt(F / 4) times as deep (the same dust taking the same light from a
// narrower cone), and 2 % farther from the centre for each doubling of F.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/frames/ColourFilter.h"
#include "sim/model/SimRandom.h"

enum class SimDefectKind { Hot, Dead, Bright, Stuck, Noisy, Cluster, Column, PartialColumn, Row, PartialRow };
constexpr int SIM_DEFECT_KINDS = 10;

// "hot", "dead", ..., "partial-column", "partial-row": the description's names.
const char* SimDefectKindName(SimDefectKind kind);

struct SimSensorSettings {
  std::uint64_t seed = 1;
  double offset = 2000;        // DN
  double dsnu = 10;            // DN, per-pixel fixed spread of the dark level
  double columnNoise = 5;      // DN, per-column fixed spread of the dark level
  double readNoise = 20;       // DN, temporal
  double dark = 50;            // DN, mean dark signal per frame
  double gain = 6.5;           // DN per electron: full scale is about 10,000 electrons
  double prnuPercent = 1;      // per-pixel fixed spread of the response
  double flatPercent = 50;     // the flat's mean at the centre, of full scale
  double falloffPercent = 25;  // light lost in the corners, falling smoothly from the centre
  std::uint32_t counts[SIM_DEFECT_KINDS] = {40, 20, 8, 8, 12, 10, 2, 3, 1, 2};  // by SimDefectKind
  double strengthLow = 10;  // each defect's strength is drawn from low to high
  double strengthHigh = 40;
  ColourFilter filter = ColourFilter::None;
  std::uint32_t dust = 0;        // dust shadows on the flats
  double darkSpreadPercent = 0;  // per-pixel spread of the dark current, of its mean
  std::uint32_t hotTail = 0;     // pixels of the dark current's long tail
  double temperature = 20;       // C, of the sensor while it takes frames
  double doubling = 7;           // C for the dark current to double

  std::uint32_t& Count(SimDefectKind kind) { return counts[static_cast<int>(kind)]; }
  std::uint32_t Count(SimDefectKind kind) const { return counts[static_cast<int>(kind)]; }

  friend bool operator==(const SimSensorSettings& a, const SimSensorSettings& b);
  friend bool operator!=(const SimSensorSettings& a, const SimSensorSettings& b) { return !(a == b); }
};

struct SimPlantedDefect {
  SimDefectKind kind;
  DefectEntry entry;  // its table entry: the rectangle around it
  double strength;    // in the noise units above; 0 for stuck pixels
};

enum class SimFrameKind { Dark, Flat };

// The conditions `dark` is stated at.
constexpr double SIM_REFERENCE_EXPOSURE = 0.1;    // s
constexpr double SIM_REFERENCE_TEMPERATURE = 20;  // C
constexpr double SIM_REFERENCE_APERTURE = 4;      // f-number
// A tail pixel is in TruthAt's table from this many ordinary spreads (the
// finder's default threshold).
constexpr double SIM_TRUTH_SPREADS = 6;
// The truth of an exposure is the sensor's, whatever frames are taken: its
// ordinary spread is that of a mean of this many dark frames.
constexpr std::uint32_t SIM_TRUTH_FRAMES = 16;

// A pixel of the dark current's tail: its extra dark current, DN a second at
// the reference temperature.
struct SimDarkCurrentPixel {
  std::uint32_t x = 0, y = 0;
  double extraPerSecond = 0;
};

struct SimClusterShape;  // the touching pixels of a cluster

class SimSensor {
 public:
  // Plants the defects apart from each other. False, with error, when the
  // figures are unusable or the defects do not fit on the sensor.
  bool Build(const SimSensorSettings& settings, std::uint32_t width, std::uint32_t height, std::string& error);

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  const std::vector<SimPlantedDefect>& Planted() const { return planted_; }
  struct DustShadow {
    double x, y, diameter, depth;
  };
  const std::vector<DustShadow>& Shadows() const { return shadows_; }
  // The shadows as flats at aperture fNumber show them.
  std::vector<DustShadow> ShadowsAt(double fNumber) const;
  // Flats from now on are taken at this f-number; the reference until then.
  void SetAperture(double fNumber) { cast_ = ShadowsAt(fNumber); }
  // The planted defects as a table: their entries by position.
  DefectTable Truth() const;

  // Frames from now on are taken at this exposure (seconds); the reference
  // exposure until then.
  void SetExposure(double seconds);
  // The factor on every dark signal at this exposure and the settings' temperature.
  double DarkScale(double seconds) const;
  const std::vector<SimDarkCurrentPixel>& Tail() const { return tail_; }
  // Plants a tail pixel of the given extra dark current where nothing else
  // is; false when the place is taken or off the sensor.
  bool PlantDarkCurrent(std::uint32_t x, std::uint32_t y, double extraPerSecond);
  // The spread of ordinary pixels in the mean of `frames` dark frames at this
  // exposure, about their local level: DSNU, the dark current's spread and
  // the temporal noise left in the mean.
  double OrdinarySpreadAt(double seconds, std::uint32_t frames) const;
  // A tail pixel's dark signal above an ordinary one's at this exposure, DN.
  double TailExcessAt(const SimDarkCurrentPixel& pixel, double seconds) const;
  // The planted defects, and the tail pixels at least SIM_TRUTH_SPREADS
  // ordinary spreads above the rest at this exposure (means of `frames`).
  DefectTable TruthAt(double seconds, std::uint32_t frames) const;

  double DarkUnit() const { return darkUnit_; }
  double FlatUnit() const { return flatUnit_; }
  // The share of the light pixel (x, y) answers: 1 without a colour filter.
  double ColourShare(std::uint32_t x, std::uint32_t y) const;
  double NoiseUnit() const { return noiseUnit_; }
  double CentreSignal() const { return centreSignal_; }  // the light at the centre, DN

  // Row y of dark or flat frame number `frame` (width samples). Any frame and
  // row, in any order, from any thread.
  void Row(SimFrameKind kind, std::uint32_t frame, std::uint32_t y, std::uint16_t* out) const;

 private:
  struct PixelEffect {
    std::uint32_t y, x;
    double darkExtra = 0;   // DN of dark signal, with its shot noise
    double response = 1;    // factor on the light
    double extraNoise = 0;  // DN, temporal
    int stuck = -1;         // the value of a stuck pixel
    bool operator<(const PixelEffect& other) const { return y != other.y ? y < other.y : x < other.x; }
  };
  struct LineEffect {
    bool vertical;
    std::uint32_t at, from, to;  // column (or row) at, rows (or columns) from..to-1
    double offset;
  };

  // The noise and signal units that defect strengths are measured in; false
  // for settings that leave none.
  bool MeasureUnits(std::string& error);
  // Every defect and tail pixel, each kind from its seeded stream.
  bool PlantDefects(std::string& error);
  bool Place(SimRandom& random, SimDefectKind kind, std::string& error);
  // A line's place and length; false when the sensor is too short for one.
  bool DrawLine(SimRandom& random, SimDefectKind kind, DefectEntry& entry) const;
  // A pixel's or a cluster's place; false when the cluster's shape does not fit.
  bool DrawArea(SimRandom& random, SimDefectKind kind, DefectEntry& entry, const SimClusterShape*& shape) const;
  bool Fits(const DefectEntry& entry, bool line) const;
  void PlantLine(SimRandom& random, SimDefectKind kind, const DefectEntry& entry, double strength);
  void PlantPixels(SimRandom& random, SimDefectKind kind, const DefectEntry& entry, const SimClusterShape* shape,
                   double strength);
  // The effect of a pixel defect of the given strength at (x, y).
  PixelEffect Effect(SimRandom& random, SimDefectKind kind, std::uint32_t x, std::uint32_t y, double strength) const;

  SimSensorSettings settings_;
  std::uint32_t width_ = 0, height_ = 0;
  double darkUnit_ = 0, flatUnit_ = 0, noiseUnit_ = 0, centreSignal_ = 0;
  std::vector<float> columnOffsets_;
  std::vector<PixelEffect> pixels_;  // sorted by row, then column
  std::vector<LineEffect> lines_;
  std::vector<SimPlantedDefect> planted_;
  std::vector<DustShadow> shadows_;
  std::vector<DustShadow> cast_;  // at the flats' aperture
  std::vector<SimDarkCurrentPixel> tail_;
  double darkScale_ = 1;

  bool PlaceTail(SimRandom& random, std::string& error);

  // The share of the light left by the dust at (x, y).
  double DustShade(std::uint32_t x, std::uint32_t y) const;
};
