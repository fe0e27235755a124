// Test helpers for frame files: whole-frame reading and the byte forms of
// frames, built here independently of the readers and the writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "finder/frames/FrameReader.h"

struct ReadFrame {
  FrameFormat format;
  std::vector<std::uint16_t> samples;  // row by row
  std::string error;                   // opening or row fault; empty when whole
};

// Reads every row; stops at the first fault.
inline ReadFrame ReadWhole(std::unique_ptr<FrameReader> reader, const std::string& openError) {
  ReadFrame frame;
  if (!reader) {
    frame.error = openError;
    return frame;
  }
  frame.format = reader->Format();
  std::vector<std::uint16_t> row(frame.format.width);
  for (std::uint32_t y = 0; y < frame.format.height; ++y) {
    if (!reader->ReadRow(row.data())) {
      frame.error = reader->Error();
      break;
    }
    frame.samples.insert(frame.samples.end(), row.begin(), row.end());
  }
  return frame;
}

// Samples as bytes: 1 each, or 2 in the given order.
inline std::string SampleBytes(const std::vector<std::uint16_t>& samples, int bytesPerSample, bool bigEndian) {
  std::string bytes;
  for (std::uint16_t v : samples) {
    const char high = static_cast<char>(v >> 8), low = static_cast<char>(v & 0xFF);
    if (bytesPerSample == 1)
      bytes += low;
    else if (bigEndian)
      bytes += std::string{high, low};
    else
      bytes += std::string{low, high};
  }
  return bytes;
}

// A test pattern whose samples differ in both bytes from pixel to pixel.
inline std::vector<std::uint16_t> Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t maxValue) {
  std::vector<std::uint16_t> samples;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      samples.push_back(static_cast<std::uint16_t>((x * 2971u + y * 40503u + x * y * 17u) % (maxValue + 1u)));
  return samples;
}
