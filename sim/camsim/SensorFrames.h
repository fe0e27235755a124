// Writes a simulated sensor's frames and the table of its planted defects.
#pragma once

#include <cstdint>
#include <string>

#include "sim/model/SimCorrection.h"
#include "sim/model/SimSensor.h"

// How the frames are saved: 16-bit PGM, or 16-bit TIFF whose pages state
// their exposure (seconds) in the standard tag, as a camera saves them.
struct SimFrameFiles {
  bool tiff = false;
  double exposure = SIM_REFERENCE_EXPOSURE;
  // The camera's defect correction on: its frames as it outputs them.
  const SimCorrection* correction = nullptr;
};

// folder/dark-001.pgm ... and folder/flat-001.pgm ... (.tif for TIFF), each
// streamed row by row, and folder/truth.txt: the planted defects in the
// table's text form, those that fit the limits of the camera, with the tail
// pixels that stand out at exposure truthAt (seconds) in means of darkFrames
// frames (SimSensor::TruthAt). Creates the folder. False, with error naming
// the file, at the first fault.
bool WriteSensorFrames(const SimSensor& sensor, std::uint32_t darkFrames, std::uint32_t flatFrames,
                       const std::string& folder, std::string& error, double truthAt = SIM_REFERENCE_EXPOSURE,
                       const SimFrameFiles& files = {});
