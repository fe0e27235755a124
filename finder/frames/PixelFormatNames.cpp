/*
 * Finds a format name by trying each family prefix with each depth suffix, so the two tables
 * together define the names accepted: five families and nine depths give 45.
 */
#include "finder/frames/PixelFormatNames.h"

#include <cctype>

namespace {

struct Depth {
  const char* suffix;
  std::uint32_t bits;
  RawPacking packing;
};
constexpr Depth DEPTHS[] = {
    {"8", 8, RawPacking::Plain},
    {"10", 10, RawPacking::Plain},
    {"12", 12, RawPacking::Plain},
    {"14", 14, RawPacking::Plain},
    {"16", 16, RawPacking::Plain},
    {"10p", 10, RawPacking::BitStream},
    {"12p", 12, RawPacking::BitStream},
    {"10Packed", 10, RawPacking::ThreeForTwo},
    {"12Packed", 12, RawPacking::ThreeForTwo},
};

struct Family {
  const char* prefix;
  bool colour;
  ColourFilter filter;
};
constexpr Family FAMILIES[] = {{"Mono", false, ColourFilter::None},
                               {"BayerRG", true, ColourFilter::RGGB},
                               {"BayerGR", true, ColourFilter::GRBG},
                               {"BayerGB", true, ColourFilter::GBRG},
                               {"BayerBG", true, ColourFilter::BGGR}};

// The casts are needed because tolower is undefined for a negative char.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

bool LookUpPixelFormat(const std::string& name, RawFrameLayout& layout) {
  for (const Family& family : FAMILIES) {
    for (const Depth& depth : DEPTHS) {
      const std::string known = std::string(family.prefix) + depth.suffix;
      // Whole names are compared, so "Mono10" cannot match "Mono10Packed" and the order of the
      // tables does not matter.
      if (!SameIgnoringCase(name, known)) continue;
      layout.bits = depth.bits;
      layout.packing = depth.packing;
      // Stored in the tables' spelling: "bayerrg12P" becomes "BayerRG12p".
      layout.name = known;
      // Clears a filter left from an earlier lookup, so a Mono name states none.
      layout.filter.reset();
      if (family.colour) layout.filter = family.filter;
      return true;
    }
  }
  return false;
}

std::string KnownPixelFormats() {
  std::string text;
  for (const Family& family : FAMILIES) {
    text += text.empty() ? "" : "; ";
    // The suffixes are written out by hand here: a change to DEPTHS has to be repeated in this
    // text.
    text += std::string(family.prefix) + "8/10/12/14/16/10p/12p/10Packed/12Packed";
  }
  return text;
}
