/*
 * Reads and writes a defect table as text, one record of four numbers a line. The table parser
 * splits the text into lines, skips blank ones and those starting with #, and hands the rest to
 * the record parser, adding the line number to its fault. Records gather in a local list, so the
 * caller's are replaced only when the whole text is good.
 */
#include "sim/model/TableText.h"

#include <cctype>

namespace {

const char* const FIELD_NAMES[4] = {"x", "y", "width", "height"};

// Counting the carriage return as blank lets lines ending in CR LF parse like the others.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Decimal or 0x hex, at most 65535; the whole text, no sign.
bool ParseField(const char* begin, const char* end, std::uint16_t& value) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  if (begin == end) return false;
  unsigned base = 10;
  if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
    base = 16;
    begin += 2;
  }
  std::uint32_t result = 0;
  for (const char* at = begin; at < end; ++at) {
    const int c = std::tolower(static_cast<unsigned char>(*at));
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      return false;
    result = result * base + digit;
    // Tested at every digit, so result is at most 65535 before the next step and 32 bits cannot
    // overflow.
    if (result > 0xFFFF) return false;
  }
  value = static_cast<std::uint16_t>(result);
  return true;
}

std::string Trimmed(const char* begin, const char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  return std::string(begin, end);
}

}  // namespace

bool ParseDefectRecord(const std::string& text, DefectRecord& record, std::string& fault) {
  // Same order as FIELD_NAMES, which names the bad field. Fields are stored as they are read, so a
  // failure can leave the record partly filled.
  std::uint16_t* const fields[4] = {&record.x, &record.y, &record.width, &record.height};
  const char* at = text.data();
  const char* const end = at + text.size();
  for (int i = 0; i < 4; ++i) {
    const char* comma = at;
    while (comma < end && *comma != ',') ++comma;
    // The first three fields must end at a comma and the fourth at the end of the text: "1,2,3"
    // fails at the third, "1,2,3,4,5" at the fourth.
    if ((i < 3) != (comma < end)) {
      fault = "takes x, y, width, height";
      return false;
    }
    if (!ParseField(at, comma, *fields[i])) {
      fault = std::string("bad defect ") + FIELD_NAMES[i] + " \"" + Trimmed(at, comma) + "\" (0 to 65535)";
      return false;
    }
    at = comma < end ? comma + 1 : end;
  }
  return true;
}

bool ParseTableText(const std::string& text, std::vector<DefectRecord>& records, SimParseError& error) {
  std::vector<DefectRecord> parsed;
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    ++lineNumber;
    const char* begin = text.data() + start;
    const char* end = text.data() + stop;
    start = stop + 1;
    while (begin < end && IsBlank(*begin)) ++begin;
    if (begin == end || *begin == '#') continue;
    DefectRecord record;
    std::string fault;
    if (!ParseDefectRecord(std::string(begin, end), record, fault)) {
      error.line = lineNumber;
      // The fault for a wrong number of fields has no subject, so it gets one here; its first word
      // is how it is known.
      error.message = fault.rfind("takes", 0) == 0 ? "a table line " + fault : fault;
      return false;
    }
    // Tested before adding, so a table of exactly the maximum passes.
    if (parsed.size() >= SIM_MAX_TABLE_RECORDS) {
      error.line = lineNumber;
      error.message = "more than " + std::to_string(SIM_MAX_TABLE_RECORDS) + " defects";
      return false;
    }
    parsed.push_back(record);
  }
  records = std::move(parsed);
  return true;
}

std::string FormatTableText(std::uint32_t cameraId, const std::vector<DefectRecord>& records) {
  // The heading starts with #, so ParseTableText skips it when the file is read back.
  std::string text = "# Camera " + std::to_string(cameraId) +
                     "'s defect table, saved by the simulated camera library: x, y, width, height\n";
  text.reserve(text.size() + records.size() * 24);
  for (const DefectRecord& r : records) {
    text += std::to_string(r.x);
    text += ", ";
    text += std::to_string(r.y);
    text += ", ";
    text += std::to_string(r.width);
    text += ", ";
    text += std::to_string(r.height);
    text += '\n';
  }
  return text;
}
