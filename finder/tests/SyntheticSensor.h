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
#include "finder/io/FrameReader.h"

struct SensorModel {
  std::uint32_t width = 64;
  std::uint32_t height = 48;
  std::uint32_t maxValue = 65535;
  double offset = 1000;       // frame units
  double dsnu = 10;           // fixed spread per pixel in the dark
  double columnSpread = 4;    // fixed offset spread per column
  double readNoise = 20;      // temporal, per frame
  double gain = 6.5;          // frame units per electron (shot noise)
  double flatLevel = 0.45;    // response at the centre, fraction of full scale
  double prnu = 0.005;        // fixed response spread per pixel, fraction
  double falloff = 0.25;      // light lost in the corners, fraction
  std::uint64_t seed = 1;

  // A flat frame's temporal spread at the centre's level.
  double FlatNoise() const;
};

enum class PlantKind {
  Hot,     // dark signal + strength x read noise (with its shot noise)
  Dead,    // no response to light
  Weak,    // response lower by strength x the flat's noise
  Bright,  // response higher by strength x the flat's noise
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
