// Optical-black and overscan borders: columns or rows at the sensor's edge
// that give no response to light. They are no part of the image: their
// pixels take the image's level next to them before the flat is judged,
// so that they move no background and make no line at their edge, and no
// entry lies in them.
#pragma once

#include <cstdint>
#include <vector>

#include "defects/DefectTable.h"

// A line answers no light below this share of the flat's typical response;
// a border is at least BORDER_MIN_LINES such lines from an edge (a defective
// line at the edge is one or two lines, and stays a defect).
constexpr double BORDER_RESPONSE = 0.1;
constexpr std::uint32_t BORDER_MIN_LINES = 4;

struct DarkBorder {
  std::uint32_t left = 0, right = 0, top = 0, bottom = 0;  // lines from each edge

  bool Any() const { return left || right || top || bottom; }
  bool Holds(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) const {
    return x < static_cast<std::int32_t>(left) || y < static_cast<std::int32_t>(top) ||
           x >= static_cast<std::int32_t>(width - right) || y >= static_cast<std::int32_t>(height - bottom);
  }
};

// The border of a flat response whose typical level is `level`; each border
// pixel is given the median of the 5 image pixels nearest along its row
// (column). None when less than a quarter of the sensor each way would be left.
DarkBorder FindDarkBorder(std::vector<float>& response, std::uint32_t width, std::uint32_t height, double level);

// The part of the sensor inside the border.
DefectEntry ImageInside(const DarkBorder& border, std::uint32_t width, std::uint32_t height);

// The entry clipped to the image inside the border; false when nothing of it is left.
bool ClipToImage(DefectEntry& entry, const DarkBorder& border, std::uint32_t width, std::uint32_t height);
