/*
 * Turns colour filters into names and back through one shared table, so an entry added there can
 * be both printed and parsed.
 */
#include "finder/io/ColourFilter.h"

#include <cctype>

namespace {

struct Named {
  ColourFilter filter;
  const char* name;
};
constexpr Named NAMES[] = {{ColourFilter::None, "none"},
                           {ColourFilter::RGGB, "RGGB"},
                           {ColourFilter::GRBG, "GRBG"},
                           {ColourFilter::GBRG, "GBRG"},
                           {ColourFilter::BGGR, "BGGR"}};

// Both ends are tested after the loop, so neither "RGG" nor "RGGBX" matches "RGGB".
bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

}  // namespace

const char* ColourFilterName(ColourFilter filter) {
  for (const Named& n : NAMES)
    if (n.filter == filter) return n.name;
  // Reached only by a value that is not in the table.
  return "none";
}

// When no name matches, filter keeps its old value.
bool ParseColourFilter(const std::string& text, ColourFilter& filter) {
  for (const Named& n : NAMES) {
    if (SameIgnoringCase(text, n.name)) {
      filter = n.filter;
      return true;
    }
  }
  return false;
}
