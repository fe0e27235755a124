#include "defects/DefectListText.h"

#include <cstdio>

namespace {

// Longest line: four "-2147483648" plus three ", " and CR LF.
constexpr std::size_t LONGEST_LINE = 4 * 11 + 3 * 2 + 2;

std::size_t FormatInto(const DefectEntry& entry, char (&buffer)[LONGEST_LINE + 1]) {
  const int written = std::snprintf(buffer, sizeof buffer, "%d, %d, %d, %d\r\n", static_cast<int>(entry.x),
                                    static_cast<int>(entry.y), static_cast<int>(entry.width),
                                    static_cast<int>(entry.height));
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace

std::string FormatDefectLine(const DefectEntry& entry) {
  char buffer[LONGEST_LINE + 1];
  return std::string(buffer, FormatInto(entry, buffer));
}

std::string FormatDefectList(const DefectTable& table) {
  std::string text;
  text.reserve(table.Count() * 16);
  char buffer[LONGEST_LINE + 1];
  for (const auto& keyed : table) text.append(buffer, FormatInto(keyed.second, buffer));
  return text;
}
