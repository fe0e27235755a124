// A figure that varies slowly over the sensor, measured block by block (the
// median of a block's samples, so that a few pixels that stand out do not
// move it) and read back at every pixel, between the blocks' centres
// bilinearly and held flat beyond the outer centres.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/RobustStats.h"

class BlockMedians {
 public:
  static constexpr std::uint32_t BLOCK = 64;  // pixels across, about

  // value(i): the figure's sample at pixel index i. Large blocks are
  // sampled on every other row and column: a thousand values fix a median
  // to a few percent of the samples' spread.
  template <class Value>
  BlockMedians(std::uint32_t width, std::uint32_t height, Value value)
      : width_(width), height_(height), columns_(Blocks(width)), rows_(Blocks(height)) {
    medians_.resize(static_cast<std::size_t>(columns_) * rows_);
    std::vector<float> sample;
    for (std::uint32_t by = 0; by < rows_; ++by) {
      const std::uint32_t y0 = Edge(by, rows_, height), y1 = Edge(by + 1, rows_, height);
      const std::uint32_t stepY = y1 - y0 >= BLOCK / 2 ? 2 : 1;
      for (std::uint32_t bx = 0; bx < columns_; ++bx) {
        const std::uint32_t x0 = Edge(bx, columns_, width), x1 = Edge(bx + 1, columns_, width);
        const std::uint32_t stepX = x1 - x0 >= BLOCK / 2 ? 2 : 1;
        sample.clear();
        for (std::uint32_t y = y0; y < y1; y += stepY)
          for (std::uint32_t x = x0; x < x1; x += stepX) sample.push_back(static_cast<float>(value(std::size_t{y} * width + x)));
        medians_[static_cast<std::size_t>(by) * columns_ + bx] = static_cast<float>(MedianOf(sample));
      }
    }
  }

  // The figure at every pixel of row y, into out (width values).
  void Row(std::uint32_t y, float* out) const;

  std::uint32_t Columns() const { return columns_; }
  std::uint32_t Rows() const { return rows_; }
  float At(std::uint32_t bx, std::uint32_t by) const { return medians_[static_cast<std::size_t>(by) * columns_ + bx]; }

 private:
  std::uint32_t width_, height_, columns_, rows_;
  std::vector<float> medians_;  // by block row, then column

  static std::uint32_t Blocks(std::uint32_t size) { return std::max<std::uint32_t>(1, (size + BLOCK / 2) / BLOCK); }
  // Blocks of (nearly) equal size: block b spans [Edge(b), Edge(b + 1)).
  static std::uint32_t Edge(std::uint32_t b, std::uint32_t blocks, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::uint64_t{b} * size / blocks);
  }
};
