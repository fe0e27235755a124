/*
 * Turns the words of one sensor statement into a field of SimSensorSettings, and settings back
 * into such statements. Parsing looks first for a name with a reader of its own, then among the
 * model's figures, then among the kinds of defect. Each reader checks its words before it stores
 * anything, so refused words leave the settings as they were. Writing gives lines only for values
 * unlike the defaults, so its text restores the settings only when read into default ones.
 */
#include "sim/model/SimSensorDescription.h"

#include <cstdio>

namespace {

// Bounds each count by itself, not their sum, and keeps the cast to 32 bits in ParseDefectCount
// lossless.
constexpr std::uint32_t MAX_DEFECT_COUNT = 100000;

// A figure of the model: its name, where it lives, and its range.
struct Figure {
  const char* name;
  // A pointer to member, so one row serves both to store the figure in the settings and to compare
  // it with the defaults.
  double SimSensorSettings::*field;
  double low, high;
  // Whether low itself is accepted; high always is.
  bool lowIncluded;
};

// A row here is all that a further decimal figure of the settings needs: parsing, writing and the
// list of names loop over this table. Its order is that of the written lines and of the names in
// the message.
const Figure FIGURES[] = {
    {"offset", &SimSensorSettings::offset, 0, 65535, true},
    {"dsnu", &SimSensorSettings::dsnu, 0, 65535, true},
    {"column-noise", &SimSensorSettings::columnNoise, 0, 65535, true},
    {"read-noise", &SimSensorSettings::readNoise, 0, 65535, true},
    {"dark", &SimSensorSettings::dark, 0, 65535, true},
    {"gain", &SimSensorSettings::gain, 0, 65535, false},
    {"prnu", &SimSensorSettings::prnuPercent, 0, 100, true},
    {"flat", &SimSensorSettings::flatPercent, 0, 100, false},
    {"falloff", &SimSensorSettings::falloffPercent, 0, 100, true},
    {"dark-spread", &SimSensorSettings::darkSpreadPercent, 0, 1000, true},
    {"temperature", &SimSensorSettings::temperature, 0, 150, true},
    {"doubling", &SimSensorSettings::doubling, 0, 100, false},
};

// Digits with an optional point and at most 6 decimals; no sign or exponent.
bool ParseDecimal(const std::string& text, double& value) {
  // The digits gather as one whole number, scaled once at the end: "12.5" gives 125 with one
  // decimal, then 125 / 10. Both numbers are exact in a double, so only the division rounds.
  std::uint64_t digits = 0;
  int significant = 0, decimals = 0;
  bool point = false, any = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    any = true;
    if (point && ++decimals > 6) return false;
    // Leading zeros do not count, so 0.05 has one significant digit. Fifteen digits stay below
    // 2^53, up to which a double holds every whole number.
    if ((significant > 0 || c != '0') && ++significant > 15) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Refuses an empty word and a lone point; "5." and ".5" pass.
  if (!any) return false;
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  value = static_cast<double>(digits) / scale;
  return true;
}

bool ParseWhole(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
  // "0x" alone is too short to count as hex, and then fails as decimal at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return false;
  std::uint64_t result = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    const std::uint64_t base = hex ? 16 : 10;
    // Tested before multiplying, so the result cannot wrap even at the 64-bit limit. With limit
    // 1000, "1001" stops at its last digit: 100 > (1000 - 1) / 10 = 99. The limit must be at least
    // 15, or the subtraction itself could wrap.
    if (result > (limit - static_cast<std::uint64_t>(digit)) / base) return false;
    result = result * base + static_cast<std::uint64_t>(digit);
  }
  value = result;
  return true;
}

std::string Decimal(double value) {
  char text[48];
  // Six decimals are as many as ParseDecimal takes, so a figure it read is written back whole;
  // finer values are rounded.
  std::snprintf(text, sizeof text, "%.6f", value);
  // The point is always there to stop the stripping of zeros: 100.000000 becomes "100." and then
  // "100", not "1".
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// Whether the words are a statement of one value; error says so when not.
bool OneValue(const std::vector<std::string>& words, const std::string& statement, std::string& error) {
  if (words.size() == 2) return true;
  error = statement + " takes one value";
  return false;
}

// A count of defects, of one kind or the hot tail's.
bool ParseDefectCount(const std::string& word, const std::string& statement, std::uint32_t& count, std::string& error) {
  std::uint64_t value;
  if (!ParseWhole(word, MAX_DEFECT_COUNT, value)) {
    error = "bad " + statement + " \"" + word + "\" (a count from 0 to " + std::to_string(MAX_DEFECT_COUNT) + ")";
    return false;
  }
  count = static_cast<std::uint32_t>(value);
  return true;
}

// Each reads the words after "sensor" into settings; statement is how
// messages name it. False, with error, when the words are refused.
bool ReadStrength(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
                  std::string& error) {
  double low, high;
  if (words.size() != 3 || !ParseDecimal(words[1], low) || !ParseDecimal(words[2], high)) {
    error = statement + " takes two numbers, the lowest and the highest strength";
    return false;
  }
  // ParseDecimal takes no sign, so low is at least 0 already, and the two tests together keep it
  // within 1000. Equal strengths are allowed.
  if (high > 1000 || low > high) {
    error = statement + " needs 0 <= lowest <= highest <= 1000";
    return false;
  }
  settings.strengthLow = low;
  settings.strengthHigh = high;
  return true;
}

bool ReadFilter(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
                std::string& error) {
  if (!OneValue(words, statement, error)) return false;
  ColourFilter filter;
  if (!ParseColourFilter(words[1], filter)) {
    error = "bad " + statement + " \"" + words[1] + "\" (RGGB, GRBG, GBRG, BGGR or none)";
    return false;
  }
  settings.filter = filter;
  return true;
}

bool ReadDust(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
              std::string& error) {
  if (!OneValue(words, statement, error)) return false;
  std::uint64_t count;
  if (!ParseWhole(words[1], 1000, count)) {
    error = "bad " + statement + " \"" + words[1] + "\" (a count of shadows from 0 to 1000)";
    return false;
  }
  settings.dust = static_cast<std::uint32_t>(count);
  return true;
}

bool ReadHotTail(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
                 std::string& error) {
  return OneValue(words, statement, error) && ParseDefectCount(words[1], statement, settings.hotTail, error);
}

bool ReadSeed(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
              std::string& error) {
  if (!OneValue(words, statement, error)) return false;
  std::uint64_t seed;
  if (!ParseWhole(words[1], ~std::uint64_t{0}, seed)) {
    error = "bad " + statement + " \"" + words[1] + "\" (a whole number up to 64 bits)";
    return false;
  }
  settings.seed = seed;
  return true;
}

bool ReadFigure(const Figure& figure, const std::string& word, const std::string& statement,
                SimSensorSettings& settings, std::string& error) {
  double value;
  if (!ParseDecimal(word, value)) {
    error = "bad " + statement + " \"" + word + "\" (a decimal number such as 12.5)";
    return false;
  }
  // An included low is not tested: it is 0 in each such row of FIGURES, and ParseDecimal gives
  // nothing below 0. A row with a higher included low would need a test of its own.
  if (value > figure.high || (!figure.lowIncluded && value <= figure.low)) {
    error = statement + (figure.lowIncluded ? " must be from " : " must be above ") + Decimal(figure.low) +
            (figure.lowIncluded ? " to " : " and at most ") + Decimal(figure.high);
    return false;
  }
  settings.*figure.field = value;
  return true;
}

// Declared ahead because the message below needs it, while its body reads STATEMENTS, which can
// only follow the readers.
std::string SensorFigureNames();

// Every other statement: one of the model's figures, or a kind of defect's count.
bool ReadFigureOrCount(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
                       std::string& error) {
  if (!OneValue(words, statement, error)) return false;
  const std::string& name = words[0];
  for (const Figure& figure : FIGURES)
    if (name == figure.name) return ReadFigure(figure, words[1], statement, settings, error);
  // The index is both the enum's value and the place in counts, so counts must keep the enum's
  // order.
  for (int kind = 0; kind < SIM_DEFECT_KINDS; ++kind)
    if (name == SimDefectKindName(static_cast<SimDefectKind>(kind)))
      return ParseDefectCount(words[1], statement, settings.counts[kind], error);
  error = "unknown sensor figure \"" + name + "\"; the figures: " + SensorFigureNames();
  return false;
}

// The statements with readers of their own; any other names a figure or a
// kind of defect.
struct Statement {
  const char* name;
  // Gets all the words, the statement's name first, since the number of values differs: strength
  // takes two, the others one.
  bool (*read)(const std::vector<std::string>& words, const std::string& statement, SimSensorSettings& settings,
               std::string& error);
};

// Searched before the figures and kinds, so a name given here would hide the same name there.
const Statement STATEMENTS[] = {
    {"strength", ReadStrength}, {"cfa", ReadFilter}, {"dust", ReadDust}, {"hot-tail", ReadHotTail}, {"seed", ReadSeed},
};

// Every name a sensor statement takes, as a description would give them.
std::string SensorFigureNames() {
  std::string names;
  const auto add = [&](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
  for (const Statement& entry : STATEMENTS) add(entry.name);
  for (const Figure& figure : FIGURES) add(figure.name);
  for (int kind = 0; kind < SIM_DEFECT_KINDS; ++kind) add(SimDefectKindName(static_cast<SimDefectKind>(kind)));
  return names;
}

}  // namespace

bool ParseSensorStatement(const std::vector<std::string>& words, SimSensorSettings& settings, std::string& error) {
  if (words.empty()) {
    error = "\"sensor\" takes a figure and its value";
    return false;
  }
  // Carries its own quotes, so that messages read: "sensor gain" takes one value.
  const std::string statement = "\"sensor " + words[0] + "\"";
  for (const Statement& entry : STATEMENTS)
    if (words[0] == entry.name) return entry.read(words, statement, settings, error);
  return ReadFigureOrCount(words, statement, settings, error);
}

std::string FormatSensorStatements(const SimSensorSettings& settings, const std::string& indent) {
  const SimSensorSettings defaults;
  std::string out;
  if (settings.seed != defaults.seed) out += indent + "sensor seed " + std::to_string(settings.seed) + "\n";
  for (const Figure& figure : FIGURES) {
    // Exact comparison is enough: a default typed in a description parses to the same double, as
    // 65 / 10 does for 6.5.
    if (settings.*figure.field != defaults.*figure.field)
      out += indent + "sensor " + figure.name + " " + Decimal(settings.*figure.field) + "\n";
  }
  for (int kind = 0; kind < SIM_DEFECT_KINDS; ++kind) {
    if (settings.counts[kind] != defaults.counts[kind])
      out += indent + "sensor " + SimDefectKindName(static_cast<SimDefectKind>(kind)) + " " +
             std::to_string(settings.counts[kind]) + "\n";
  }
  if (settings.hotTail != defaults.hotTail)
    out += indent + "sensor hot-tail " + std::to_string(settings.hotTail) + "\n";
  if (settings.dust != defaults.dust) out += indent + "sensor dust " + std::to_string(settings.dust) + "\n";
  if (settings.filter != defaults.filter) out += indent + "sensor cfa " + ColourFilterName(settings.filter) + "\n";
  // One statement sets both strengths, so both are written when either differs.
  if (settings.strengthLow != defaults.strengthLow || settings.strengthHigh != defaults.strengthHigh)
    out += indent + "sensor strength " + Decimal(settings.strengthLow) + " " + Decimal(settings.strengthHigh) + "\n";
  return out;
}
