// A small linear sensor model that makes dark and flat frames on request,
// row by row, with defects planted where the caller says: the truth that the
// analysis is measured against. Each pixel's mean and temporal spread in
// the dark and in the light are made once (16 bytes a pixel); a frame then
// costs a look-up in a table of normal values and a multiply-add a pixel,
// about what reading a file costs. The same seed gives the same frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/frames/ColourFilter.h"
#include "finder/frames/FrameReader.h"

// A shadow of dust in the light. Soft (rim 0): the response lowered by
// depth at the centre, falling smoothly to nothing at diameter / 2. Sharp:
// depth all over the disc, its rim falling linearly over `rim` pixels to
// nothing at diameter / 2. A ring (dust far out of focus) leaves the inner
// half of the diameter lit, with a rim of the same width inside.
struct DustShadowModel {
  double x = 0, y = 0;
  double diameter = 0;
  double depth = 0;  // fraction of the light
  double rim = 0;    // pixels; 0: soft
  bool ring = false;

  // The fraction of the light taken at distance r from the centre.
  double Dimming(double r) const;
};

struct SensorModel {
  std::uint32_t width = 64;
  std::uint32_t height = 48;
  std::uint32_t maxValue = 65535;
  double offset = 1000;     // frame units
  double dsnu = 10;         // fixed spread per pixel in the dark
  double columnSpread = 4;  // fixed offset spread per column
  double readNoise = 20;    // temporal, per frame
  double gain = 6.5;        // frame units per electron (shot noise)
  double flatLevel = 0.45;  // response at the centre, fraction of full scale
  double prnu = 0.005;      // fixed response spread per pixel, fraction
  double falloff = 0.25;    // light lost in the corners, fraction
  // Amplifier glow: dark signal that rises toward the top left corner, this
  // many frame units there, halving every tenth of the width away from it
  // (with its shot noise), in dark and flat frames alike.
  double glow = 0;
  // Row noise: each row of each frame offset as a whole, by this temporal spread.
  double rowNoise = 0;
  std::uint64_t seed = 1;
  // With a colour filter, a white light's share on red 0.5, green 1, blue 0.45.
  ColourFilter filter = ColourFilter::None;
  std::vector<DustShadowModel> shadows;

  // A flat frame's temporal spread at the centre's level, of a pixel with
  // the given share of the light.
  double FlatNoise(double share = 1.0) const;
  // Pixel (x, y)'s share of the light: 1 without a colour filter.
  double ColourShare(std::uint32_t x, std::uint32_t y) const;
};

enum class PlantKind {
  Hot,     // dark signal + strength x read noise (with its shot noise)
  Dead,    // no response to light
  Weak,    // response lower by strength x the flat's noise (of the pixel's colour)
  Bright,  // response higher by strength x the flat's noise (of the pixel's colour)
  Stuck,   // the same value in every frame
  Noisy,   // extra temporal noise of strength x read noise
  Offset,  // every pixel offset by strength x read noise (lines, clusters)
};

struct PlantedDefect {
  DefectEntry rect;
  PlantKind kind = PlantKind::Hot;
  double strength = 0;
};

class SyntheticSensor {
 public:
  SyntheticSensor(const SensorModel& model, std::vector<PlantedDefect> planted);
  SyntheticSensor(const SyntheticSensor&) = delete;
  SyntheticSensor& operator=(const SyntheticSensor&) = delete;

  const SensorModel& Model() const { return model_; }
  const std::vector<PlantedDefect>& Planted() const { return planted_; }

  // A reader of frame `index` of the dark or the flat stack.
  std::unique_ptr<FrameReader> Open(bool flat, std::uint32_t index) const;

  // Opens "dark/N" and "flat/N"; anything else fails with "no such frame".
  FrameOpener Opener() const;
  static std::string FramePath(bool flat, std::uint32_t index);

 private:
  friend class SyntheticFrameReader;
  SensorModel model_;
  std::vector<PlantedDefect> planted_;
  // Per pixel: the dark mean and spread, the response to light and the
  // spread in the light. A stuck pixel has no spread and no response.
  std::vector<float> darkMean_, darkSpread_, response_, flatSpread_;
  std::vector<float> noise_;  // normal values, read at a random start for each row

  void MakePixels();
  void MakeRow(bool flat, std::uint32_t frame, std::uint32_t y, std::uint16_t* out) const;
};

// Places defects at random, none touching another or the border: for each
// (kind, strength, shape, count), count rectangles of that shape.
struct PlantRequest {
  PlantKind kind;
  double strength;
  std::int32_t width, height;  // 0: the whole sensor's width (height)
  int count;
};
std::vector<PlantedDefect> PlaceDefects(const SensorModel& model, const std::vector<PlantRequest>& requests,
                                        std::uint64_t seed);
