// A figure that varies slowly over the sensor, measured block by block (the
// median of a block's samples, so that a few pixels that stand out do not
// move it) and read back at every pixel, between the blocks' centres
// bilinearly and held flat beyond the outer centres.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "finder/analysis/RobustStats.h"

class BlockMedians {
 public:
  static constexpr std::uint32_t BLOCK = 64;  // pixels across, about

  // value(i): the figure's sample at pixel index i. Large blocks are
  // sampled on every fourth row (what costs is reading rows): a thousand
  // values fix a median to a few percent of the samples' spread.
  template <class Value>
  BlockMedians(std::uint32_t width, std::uint32_t height, Value value)
      : width_(width), height_(height), columns_(Blocks(width)), rows_(Blocks(height)) {
    medians_.resize(static_cast<std::size_t>(columns_) * rows_);
    // A block row's samples are gathered row by row, in the order the values lie.
    std::vector<std::vector<float>> samples(columns_);
    std::vector<std::uint32_t> blockOf(width);
    for (std::uint32_t bx = 0; bx < columns_; ++bx)
      for (std::uint32_t x = Edge(bx, columns_, width); x < Edge(bx + 1, columns_, width); ++x) blockOf[x] = bx;
    for (std::uint32_t by = 0; by < rows_; ++by) {
      const std::uint32_t y0 = Edge(by, rows_, height), y1 = Edge(by + 1, rows_, height);
      const std::uint32_t stepY = y1 - y0 >= BLOCK / 2 ? 4 : 1;
      for (std::vector<float>& s : samples) s.clear();
      for (std::uint32_t y = y0; y < y1; y += stepY) {
        const std::size_t base = std::size_t{y} * width;
        for (std::uint32_t x = 0; x < width; ++x) samples[blockOf[x]].push_back(static_cast<float>(value(base + x)));
      }
      for (std::uint32_t bx = 0; bx < columns_; ++bx)
        medians_[static_cast<std::size_t>(by) * columns_ + bx] = static_cast<float>(MedianOf(samples[bx]));
    }
  }

  // The figure at pixel (x, y).
  double At(std::uint32_t x, std::uint32_t y) const;
  // What the figure is at least along row y: a pixel whose value passes a
  // threshold set from this need be read no closer.
  double RowLowest(std::uint32_t y) const;

  std::uint32_t Columns() const { return columns_; }
  std::uint32_t Rows() const { return rows_; }
  float Block(std::uint32_t bx, std::uint32_t by) const {
    return medians_[static_cast<std::size_t>(by) * columns_ + bx];
  }

 private:
  std::uint32_t width_, height_, columns_, rows_;
  std::vector<float> medians_;  // by block row, then column
  // Where position p (a pixel's centre) falls between the centres of
  // blocks: the lower block and the weight of the upper one.
  struct Between {
    std::uint32_t lower;
    double weight;
  };
  static Between Locate(double p, std::uint32_t blocks, std::uint32_t size);

  static std::uint32_t Blocks(std::uint32_t size) { return std::max<std::uint32_t>(1, (size + BLOCK / 2) / BLOCK); }
  // Blocks of (nearly) equal size: block b spans [Edge(b), Edge(b + 1)).
  static std::uint32_t Edge(std::uint32_t b, std::uint32_t blocks, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::uint64_t{b} * size / blocks);
  }
};
