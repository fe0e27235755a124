// Fuzzes the defect line parser with random limits and lines, against
// formatted input (sscanf) as the reference for what a line holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "defects/DefectListParser.h"
#include "defects/DefectListText.h"
#include "defects/DefectTextParser.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A run of digits whose value may not fit 32 bits, where sscanf's result is undefined.
bool HasLongNumber(std::string_view text) {
  std::size_t run = 0;
  bool leading = true;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (leading && c == '0') continue;
      leading = false;
      if (++run >= 10) return true;
    } else {
      run = 0;
      leading = true;
    }
  }
  return false;
}

std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  const DefectLimits limits{static_cast<std::int32_t>(Read32(data)), static_cast<std::int32_t>(Read32(data + 4)),
                            Read32(data + 8)};
  const std::string_view text(reinterpret_cast<const char*>(data + 12), size - 12);
  const std::int64_t xLimit = std::min<std::int64_t>(limits.sensorWidth, 65536);
  const std::int64_t yLimit = std::min<std::int64_t>(limits.sensorHeight, 65536);
  const std::int64_t wLimit = std::min<std::int64_t>(limits.sensorWidth, 65535);
  const std::int64_t hLimit = std::min<std::int64_t>(limits.sensorHeight, 65535);

  DefectTable table;
  DefectListParser parser(limits, table);
  std::map<DefectKey, std::uint32_t> charged;  // first cost of every position
  std::uint64_t total = 0;
  bool refused = false;
  std::size_t lineNumber = 0;
  DefectTextRefusal firstRefusal;

  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;

    const LineVerdict verdict = parser.ParseLine(line);
    ++lineNumber;
    if (IsRefusal(verdict) && firstRefusal.line == 0) firstRefusal = {lineNumber, verdict};
    Check(!IsRefusal(verdict) || !DescribeRefusal(verdict, limits).message.empty(), "refusal has a text");

    // What formatted input makes of the first 100 characters, trimmed.
    std::string read(line.substr(0, DEFECT_LINE_READ_CHARS));
    read.resize(std::strlen(read.c_str()));
    std::size_t b = 0, e = read.size();
    while (b < e && IsSpace(read[b])) ++b;
    while (e > b && IsSpace(read[e - 1])) --e;
    const std::string trimmed = read.substr(b, e - b);
    int v[4] = {};
    char extra = 0;
    const int converted = std::sscanf(trimmed.c_str(), "%d, %d, %d, %d %c", &v[0], &v[1], &v[2], &v[3], &extra);
    const bool longNumber = HasLongNumber(trimmed);

    if (trimmed.empty()) {
      Check(verdict == LineVerdict::Skipped, "blank line skipped");
      continue;
    }
    Check(verdict != LineVerdict::Skipped, "only blank lines are skipped");
    if (converted != 4) {
      Check(verdict == LineVerdict::RefusedFormat, "malformed line refused for format");
      refused = true;
      continue;
    }
    if (verdict == LineVerdict::RefusedFormat) {
      Check(longNumber, "well-formed line refused only for a number beyond 32 bits");
      refused = true;
      continue;
    }
    if (longNumber) continue;  // sscanf's values are not defined there

    LineVerdict expected = LineVerdict::Stored;
    if (v[0] < 0 || v[0] >= xLimit) {
      expected = LineVerdict::RefusedX;
    } else if (v[1] < 0 || v[1] >= yLimit) {
      expected = LineVerdict::RefusedY;
    } else if (v[2] < 1 || v[2] > wLimit) {
      expected = LineVerdict::RefusedWidth;
    } else if (v[3] < 1 || v[3] > hLimit) {
      expected = LineVerdict::RefusedHeight;
    } else {
      const DefectKey key = MakeDefectKey(v[0], v[1]);
      // Only a new position is charged, and only it can pass the budget.
      if (charged.emplace(key, CapacityCost(v[2], v[3])).second) {
        total += CapacityCost(v[2], v[3]);
        if (total > limits.capacityUnits) expected = LineVerdict::RefusedCapacity;
      }
    }
    Check(verdict == expected, "verdict as the limits and budget say");
    if (IsRefusal(verdict)) refused = true;
  }

  // The whole text parsed at once stops at the same first refusal, or gives
  // the same table; the CR of a CR LF break changes no verdict.
  DefectTable whole;
  DefectTextRefusal refusal;
  const bool accepted = ParseDefectText(text, limits, whole, refusal);
  Check(accepted == (firstRefusal.line == 0), "whole text refused exactly when a line is");
  if (accepted) {
    Check(FormatDefectList(whole) == FormatDefectList(table), "whole text gives the lines' table");
  } else {
    Check(refusal.line == firstRefusal.line && refusal.verdict == firstRefusal.verdict, "same first refusal");
  }

  // The table: one entry per charged position, all within the enforced limits.
  Check(table.Count() == charged.size(), "one entry per charged position");
  std::uint64_t finalCost = 0;
  for (const auto& keyed : table) {
    const DefectEntry& entry = keyed.second;
    Check(keyed.first == MakeDefectKey(entry.x, entry.y), "key of the position");
    Check(entry.x >= 0 && entry.x < xLimit && entry.y >= 0 && entry.y < yLimit, "position within limits");
    Check(entry.width >= 1 && entry.width <= wLimit && entry.height >= 1 && entry.height <= hLimit,
          "lengths within limits");
    Check(entry.x <= 0xFFFF && entry.y <= 0xFFFF && entry.width <= 0xFFFF && entry.height <= 0xFFFF,
          "fits the camera's 16-bit fields");
    finalCost += CapacityCost(entry.width, entry.height);
  }

  // An accepted list within its budget formats back to lines that give the same table.
  if (!refused && finalCost <= limits.capacityUnits) {
    const std::string formatted = FormatDefectList(table);
    DefectTable again;
    DefectListParser reparser(limits, again);
    std::size_t from = 0;
    while (from < formatted.size()) {
      const std::size_t to = formatted.find("\r\n", from);
      Check(to != std::string::npos, "lines end in CR LF");
      Check(reparser.ParseLine(std::string_view(formatted).substr(from, to - from)) == LineVerdict::Stored,
            "formatted line accepted");
      from = to + 2;
    }
    Check(FormatDefectList(again) == formatted, "round trip gives the same table");
  }
  return 0;
}
