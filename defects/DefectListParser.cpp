/*
 * Turns one line of text into a verdict and, when its four numbers are within the limits, into a
 * table entry. ParseLine cuts and trims the line, matches it, then checks x, y, width and height
 * in that order, so the first bad field decides the verdict. The cost total lives in the parser,
 * so the lines of one list have to go through one instance. DescribeRefusal takes its ranges from
 * the same helpers as the checks, which keeps the two in step.
 */
#include "defects/DefectListParser.h"

#include <algorithm>

#include "defects/DefectLineMatcher.h"

namespace {

// The camera holds each field in 16 bits, so a limit above what 16 bits can
// express is narrowed.
constexpr std::int32_t POSITION_LIMIT = MAX_DEFECT_LENGTH + 1;  // exclusive
constexpr std::int32_t LENGTH_LIMIT = MAX_DEFECT_LENGTH;        // inclusive

// A sensor size of 70000 gives a position limit of 65536 and a length limit of 65535; 1024 gives
// 1024 for both, so x ends at 1023 but a width may be 1024.
std::int32_t PositionLimit(std::int32_t sensorSize) { return std::min(sensorSize, POSITION_LIMIT); }
std::int32_t LengthLimit(std::int32_t sensorSize) { return std::min(sensorSize, LENGTH_LIMIT); }

// Limits are shown as %u shows a signed 32-bit value.
std::string Unsigned(std::int32_t value) { return std::to_string(static_cast<std::uint32_t>(value)); }

}  // namespace

bool IsRefusal(LineVerdict v) { return v != LineVerdict::Skipped && v != LineVerdict::Stored; }

DefectListParser::DefectListParser(const DefectLimits& limits, DefectTable& table) : limits_(limits), table_(table) {}

LineVerdict DefectListParser::ParseLine(std::string_view line) {
  // The cut comes before the trimming, so leading blanks use up part of the 100 characters.
  line = line.substr(0, DEFECT_LINE_READ_CHARS);
  if (line.empty()) return LineVerdict::Skipped;
  // The read buffer is a C string to everything that looks at it.
  line = line.substr(0, line.find('\0'));

  const std::string_view trimmed = TrimLineSpace(line);
  std::int32_t numbers[4] = {};
  if (MatchDefectLine(trimmed, numbers) != LineMatch::Four) {
    return trimmed.empty() ? LineVerdict::Skipped : LineVerdict::RefusedFormat;
  }

  const DefectEntry entry{numbers[0], numbers[1], numbers[2], numbers[3]};
  // These checks must precede Store: the table key keeps 16 bits of each coordinate, so an x of
  // 65536 would land on the key of x 0.
  if (entry.x < 0 || entry.x >= PositionLimit(limits_.sensorWidth)) return LineVerdict::RefusedX;
  if (entry.y < 0 || entry.y >= PositionLimit(limits_.sensorHeight)) return LineVerdict::RefusedY;
  if (entry.width < 1 || entry.width > LengthLimit(limits_.sensorWidth)) return LineVerdict::RefusedWidth;
  if (entry.height < 1 || entry.height > LengthLimit(limits_.sensorHeight)) return LineVerdict::RefusedHeight;

  // A repeated position takes the new values but costs nothing more.
  if (table_.Store(entry)) {
    // With a budget of 8 units, two single pixels cost 4 each and pass; a third at a new position
    // makes 12 and is refused.
    totalUnits_ += CapacityCost(entry.width, entry.height);
    if (totalUnits_ > limits_.capacityUnits) return LineVerdict::RefusedCapacity;
  }
  return LineVerdict::Stored;
}

LineRefusalText DescribeRefusal(LineVerdict refusal, const DefectLimits& limits) {
  switch (refusal) {
    case LineVerdict::RefusedFormat:
      return {"Enter one defect per line, as \n\"x, y, width, height\".", "Incorrect input format"};
    case LineVerdict::RefusedX:
      return {"Columns should be in the range [0, " + Unsigned(PositionLimit(limits.sensorWidth)) + ").",
              "Incorrect X coordinate."};
    case LineVerdict::RefusedY:
      return {"Rows should be in the range [0, " + Unsigned(PositionLimit(limits.sensorHeight)) + ").",
              "Incorrect Y coordinate."};
    case LineVerdict::RefusedWidth:
      return {"Horizontal length should be in the range [1, " + Unsigned(LengthLimit(limits.sensorWidth)) + "].",
              "Incorrect horizontal length."};
    case LineVerdict::RefusedHeight:
      return {"Vertical length should be in the range [1, " + Unsigned(LengthLimit(limits.sensorHeight)) + "].",
              "Incorrect vertical length."};
    case LineVerdict::RefusedCapacity:
      return {"Input data exceeds maximum capacity of the defect table.", "Incorrect input format"};
    case LineVerdict::Skipped:
    case LineVerdict::Stored:
      break;
  }
  return {};
}
