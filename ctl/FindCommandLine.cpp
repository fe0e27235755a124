#include "ctl/FindCommandLine.h"

#include <charconv>
#include <cstdio>

#include "ctl/CtlOptions.h"
#include "finder/frames/ColourFilter.h"

namespace {

// The word as the command line's reader takes it back: within quotes, a run
// of backslashes is doubled before a quote (its own, or the closing one).
std::string Quoted(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The shortest text that reads back as the same number.
std::string NumberWord(double value) {
  char text[64];
  const auto [end, fault] = std::to_chars(text, text + sizeof text, value);
  return fault == std::errc() ? std::string(text, end) : std::string();
}

// An exposure in the unit that keeps it at 1 or more, with the digits the
// exposure reader takes (15 at most, no exponent).
std::string ExposureWord(double seconds) {
  const char* unit = "s";
  double value = seconds;
  if (seconds < 1e-3) {
    value = seconds * 1e6;
    unit = "us";
  } else if (seconds < 1) {
    value = seconds * 1e3;
    unit = "ms";
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.15g%s", value, unit);
  return text;
}

void Append(std::vector<std::string>& words, const OptionRule& option, const std::vector<std::string>& values) {
  words.push_back(option.name);
  words.insert(words.end(), values.begin(), values.end());
}

}  // namespace

std::string FindCommandLine(const std::vector<std::string>& words, const char* command) {
  std::string line = std::string("norrithctl ") + command;
  for (const std::string& word : words) line += " " + Quoted(word);
  return line;
}

std::vector<std::string> FindRequestWords(const FindRequest& request, std::uint32_t cameraId) {
  std::vector<std::string> words;
  if (!request.darkPaths.empty()) Append(words, DARK_OPTION, request.darkPaths);
  for (const DarkGroup& group : request.darkGroups) {
    Append(words, DARK_AT_OPTION, {ExposureWord(group.exposure)});
    words.insert(words.end(), group.paths.begin(), group.paths.end());
  }
  if (request.use.exposure > 0) Append(words, USE_EXPOSURE_OPTION, {ExposureWord(request.use.exposure)});
  if (request.use.temperatureGiven) {
    Append(words, TEMPERATURE_OPTION,
           {NumberWord(request.use.framesTemperature) + "," + NumberWord(request.use.useTemperature)});
    Append(words, DOUBLING_OPTION, {NumberWord(request.use.doubling)});
  }
  if (!request.flatPaths.empty()) Append(words, FLAT_OPTION, request.flatPaths);
  if (request.cfa) Append(words, CFA_OPTION, {ColourFilterName(*request.cfa)});
  Append(words, SIGMA_OPTION, {NumberWord(request.sigma)});
  if (cameraId != 0) Append(words, CAMERA_OPTION, {std::to_string(cameraId)});
  return words;
}
