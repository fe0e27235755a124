// The four 2 x 2 phases of a sensor's pixel grid: under a colour filter each
// holds one colour, so each is analysed as an image of its own. Phase p
// holds the pixels with x % 2 == p % 2 and y % 2 == p / 2.
#pragma once

#include <cstdint>
#include <vector>

constexpr int PHASES = 4;

inline int PhaseOf(std::uint32_t x, std::uint32_t y) { return static_cast<int>((y % 2) * 2 + (x % 2)); }

struct PhaseSize {
  std::uint32_t width = 0, height = 0;
};

inline PhaseSize SizeOfPhase(std::uint32_t width, std::uint32_t height, int phase) {
  const std::uint32_t px = static_cast<std::uint32_t>(phase % 2), py = static_cast<std::uint32_t>(phase / 2);
  return {width > px ? (width - px + 1) / 2 : 0, height > py ? (height - py + 1) / 2 : 0};
}

// Copies one phase out of the full grid, and back.
template <class T>
void TakePhase(const std::vector<T>& full, std::uint32_t width, std::uint32_t height, int phase,
               std::vector<T>& plane) {
  const PhaseSize size = SizeOfPhase(width, height, phase);
  const std::uint32_t px = static_cast<std::uint32_t>(phase % 2), py = static_cast<std::uint32_t>(phase / 2);
  plane.resize(static_cast<std::size_t>(size.width) * size.height);
  for (std::uint32_t j = 0; j < size.height; ++j)
    for (std::uint32_t i = 0; i < size.width; ++i)
      plane[static_cast<std::size_t>(j) * size.width + i] =
          full[static_cast<std::size_t>(2 * j + py) * width + 2 * i + px];
}

template <class T>
void PutPhase(const std::vector<T>& plane, std::uint32_t width, std::uint32_t height, int phase, std::vector<T>& full) {
  const PhaseSize size = SizeOfPhase(width, height, phase);
  const std::uint32_t px = static_cast<std::uint32_t>(phase % 2), py = static_cast<std::uint32_t>(phase / 2);
  for (std::uint32_t j = 0; j < size.height; ++j)
    for (std::uint32_t i = 0; i < size.width; ++i)
      full[static_cast<std::size_t>(2 * j + py) * width + 2 * i + px] =
          plane[static_cast<std::size_t>(j) * size.width + i];
}
