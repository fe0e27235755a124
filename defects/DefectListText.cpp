#include "defects/DefectListText.h"

#include <charconv>

namespace {

// Longest line: four "-2147483648" plus three ", " and CR LF.
constexpr std::size_t LONGEST_LINE = 4 * 11 + 3 * 2 + 2;

// "%d, %d, %d, %d\r\n", written without printf: a table is formatted whole
// for every Read.
std::size_t FormatInto(const DefectEntry& entry, char (&buffer)[LONGEST_LINE]) {
  char* out = buffer;
  char* const end = buffer + LONGEST_LINE;
  const std::int32_t fields[4] = {entry.x, entry.y, entry.width, entry.height};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      *out++ = ',';
      *out++ = ' ';
    }
    out = std::to_chars(out, end, fields[i]).ptr;
  }
  *out++ = '\r';
  *out++ = '\n';
  return static_cast<std::size_t>(out - buffer);
}

}  // namespace

std::string FormatDefectLine(const DefectEntry& entry) {
  char buffer[LONGEST_LINE];
  return std::string(buffer, FormatInto(entry, buffer));
}

std::string FormatDefectList(const DefectTable& table) {
  std::string text;
  text.reserve(table.Count() * 16);
  char buffer[LONGEST_LINE];
  for (const auto& keyed : table) text.append(buffer, FormatInto(keyed.second, buffer));
  return text;
}
