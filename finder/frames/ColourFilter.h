// The colour filter over a sensor's pixels: none, or one of the four Bayer
// patterns, named by the colours of the top-left 2 x 2 pixels row by row.
// Header-only, so that the simulated sensor shares it without the readers.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

enum class ColourFilter { None, RGGB, GRBG, GBRG, BGGR };

namespace colour_filter_detail {
struct Named {
  ColourFilter filter;
  const char* name;
};
constexpr Named NAMES[] = {{ColourFilter::None, "none"},
                           {ColourFilter::RGGB, "RGGB"},
                           {ColourFilter::GRBG, "GRBG"},
                           {ColourFilter::GBRG, "GBRG"},
                           {ColourFilter::BGGR, "BGGR"}};
}  // namespace colour_filter_detail

// "none", "RGGB", ...
inline const char* ColourFilterName(ColourFilter filter) {
  for (const auto& n : colour_filter_detail::NAMES)
    if (n.filter == filter) return n.name;
  return "none";
}

// A Bayer pattern's four letters (any case), or "none". False otherwise.
inline bool ParseColourFilter(const std::string& text, ColourFilter& filter) {
  for (const auto& n : colour_filter_detail::NAMES) {
    const std::string name = n.name;
    bool same = name.size() == text.size();
    for (std::size_t i = 0; same && i < text.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) {
      filter = n.filter;
      return true;
    }
  }
  return false;
}

// The colour of pixel (x, y) under a Bayer pattern: 0 red, 1 green, 2 blue.
inline int BayerColourAt(ColourFilter filter, std::uint32_t x, std::uint32_t y) {
  const char* name = ColourFilterName(filter);
  const char letter = name[(y % 2) * 2 + (x % 2)];
  return letter == 'R' ? 0 : letter == 'G' ? 1 : 2;
}
