// The camera's defect correction as the simulated camera applies it to its
// frames: every pixel of every entry of its table takes the mean of its
// nearest pixels of the same colour that lie in no entry, looked for along
// its row and column: across a line (left and right of a column, above and
// below a row), in all four directions around a pixel or a cluster; where
// none is found so (the crossing of a column and a row), along the four
// diagonals. Limits, as a camera's: a neighbour farther than
// SIM_CORRECTION_REACH pixels is not used, so a pixel hemmed in by entries
// on every side, or deep inside a cluster more than twice the reach across,
// cannot be filled and keeps its own value; a neighbour that is defective
// but in no entry passes its fault on.
#pragma once

#include <cstdint>
#include <vector>

#include "finder/frames/ColourFilter.h"
#include "sim/model/SimCamera.h"

// Pixels of the same colour are 2 apart on a colour sensor: 4 of its steps.
constexpr std::uint32_t SIM_CORRECTION_REACH = 8;

class SimCorrection {
 public:
  // The camera's table on a sensor of this size; parts of entries off the
  // sensor are left out.
  SimCorrection(const std::vector<DefectRecord>& table, std::uint32_t width, std::uint32_t height, ColourFilter filter);

  // Corrects a whole frame, width x height samples row by row.
  void Apply(std::vector<std::uint16_t>& frame) const;

  // Pixels of the table that no neighbour could fill.
  std::size_t Unfilled() const { return unfilled_; }

 private:
  struct Fill {
    std::uint32_t at;
    std::uint32_t from[4];
    std::uint32_t count;
  };
  std::vector<Fill> fills_;
  std::size_t unfilled_ = 0;
};
