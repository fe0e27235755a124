/*
 * Turns parsed arguments into a FindOptions, stopping at the first refusal with one error text.
 * File patterns are expanded first, then the option values are parsed, and last come the camera
 * id, the combinations and the request's own check. That check is put off when --dark-at auto
 * named files, because their exposure groups do not exist yet. The helpers share no state beyond
 * the options and the error text passed to them.
 */
#include "ctl/FindOptions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "ctl/CtlOptions.h"
#include "ctl/FramePatterns.h"
#include "defects/DefectTable.h"
#include "finder/frames/ColourFilter.h"
#include "finder/frames/ExposureTime.h"
#include "finder/frames/FNumber.h"
#include "finder/frames/RawReader.h"
#include "finder/request/FindRequestCheck.h"
#include "output/OutputFiles.h"

namespace {

// The whole text must be the number: "12" passes, while "12x", " 12" and "+12" fail. After a
// failure such as "12x" the value may already hold 12, so callers must go by the result.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  return fault == std::errc() && end == text.data() + text.size();
}

// "A,B,C": exactly three unsigned numbers.
bool ParseThree(const std::string& text, std::uint64_t (&values)[3]) {
  // A comma must follow the first two numbers and none may follow the third. "1,2" fails in the
  // second round, where no comma is found, and "1,2,3,4" fails in the third, where one still is.
  // An empty part, as in "1,,3", fails in ParseNumber.
  std::size_t start = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t comma = text.find(',', start);
    const bool last = i == 2;
    if (last != (comma == std::string::npos)) return false;
    const std::size_t end = last ? text.size() : comma;
    if (!ParseNumber(std::string_view(text).substr(start, end - start), values[i])) return false;
    start = end + 1;
  }
  return true;
}

// Leaves the limits untouched on refusal. A capacity of 0 is accepted here, whereas a width or
// height of 0 is not.
bool ReadLimits(const std::string& text, DefectLimits& limits, std::string& error) {
  constexpr std::uint64_t MAX_SIDE = std::numeric_limits<std::int32_t>::max();
  std::uint64_t v[3] = {};
  // The ranges are tested on the 64-bit values, before the casts below narrow them. A side of
  // 2147483648 would otherwise not fit the signed 32-bit field. A minus sign already fails in the
  // unsigned parse.
  if (!ParseThree(text, v) || v[0] < 1 || v[1] < 1 || v[0] > MAX_SIDE || v[1] > MAX_SIDE ||
      v[2] > MAX_CAPACITY_ENTRIES) {
    error = std::string("The option ") + LIMITS_OPTION.name + " needs " + LIMITS_OPTION.value +
            " (width and height from 1, capacity up to " + std::to_string(MAX_CAPACITY_ENTRIES) + " entries), not \"" +
            text + "\".";
    return false;
  }
  // The option counts capacity in entries, but the limits hold it in the units CapacityUnits
  // returns, so the number typed must not be stored directly.
  limits = DefectLimits{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                        static_cast<std::uint32_t>(CapacityUnits(static_cast<std::uint32_t>(v[2])))};
  return true;
}

// The number only: its range is the request's check.
bool ReadSigma(const std::string& text, double& sigma, std::string& error) {
  // A failed parse is refused with the wording of SigmaRefusal, and no range is tested at this
  // point.
  if (ParseNumber(std::string_view(text), sigma)) return true;
  error = SigmaRefusal(text);
  return false;
}

// "auto" leaves the decision to the flats (or to a raw format's Bayer name).
bool ReadColourFilter(const std::string& text, std::optional<ColourFilter>& cfa, std::string& error) {
  ColourFilter filter = ColourFilter::None;
  // Success without storing anything: cfa stays empty, which means undecided and is not the same
  // as a stored ColourFilter::None.
  if (text == "auto") return true;
  if (ParseColourFilter(text, filter)) {
    cfa = filter;
    return true;
  }
  error = std::string("The option ") + CFA_OPTION.name + " needs RGGB, GRBG, GBRG, BGGR, none or auto, not \"" + text +
          "\".";
  return false;
}

// "--dark-at TIME FILE..." as often as given, each its own group; with
// "auto" for TIME the files are grouped later by the exposure they state.
bool ReadDarkGroups(const ParsedArguments& parsed, FindOptions& options, std::string& error) {
  for (const std::vector<std::string>& given : parsed.Occurrences(DARK_AT_OPTION)) {
    const std::string& time = given.front();  // the parser gives each time a value
    std::vector<std::string> paths(given.begin() + 1, given.end());
    // For "auto" the exposure parse is skipped, since the word is no time and the group made here
    // is not used.
    const bool stated = time == DARK_AT_STATED;
    DarkGroup group;
    if (!stated && !ParseExposureTime(time, group.exposure)) {
      error = "The option --dark-at needs " + std::string(EXPOSURE_TIME_FORM) + " (or " + DARK_AT_STATED +
              ") before its files, not \"" + time + "\".";
      return false;
    }
    // Tested before the expansion, so that the message names the time whose files are missing.
    if (paths.empty()) {
      error = "The option --dark-at " + time + " names no frame file.";
      return false;
    }
    // Wildcards are expanded before anything is stored, so a pattern that fails adds none of its
    // occurrence's files.
    if (!ExpandFramePatterns(DARK_AT_OPTION.name, paths, error)) return false;
    if (stated) {
      // The files of every "auto" occurrence gather in one list, while each stated time below
      // makes a group of its own. Two occurrences with times and two with "auto" thus give two
      // groups and one list.
      options.statedExposurePaths.insert(options.statedExposurePaths.end(), paths.begin(), paths.end());
    } else {
      group.paths = std::move(paths);
      options.request.darkGroups.push_back(std::move(group));
    }
  }
  return true;
}

// "--flat-at F FILE..." as often as given, each its own group.
bool ReadFlatGroups(const ParsedArguments& parsed, std::vector<FlatGroup>& groups, std::string& error) {
  // Two occurrences with the same aperture stay two groups here; nothing merges them. Groups are
  // added in command-line order, each only after its aperture is parsed and its patterns are
  // expanded.
  for (const std::vector<std::string>& given : parsed.Occurrences(FLAT_AT_OPTION)) {
    const std::string& aperture = given.front();  // the parser gives each time a value
    FlatGroup group;
    if (!ParseFNumber(aperture, group.fNumber)) {
      error =
          "The option --flat-at needs " + std::string(F_NUMBER_FORM) + " before its files, not \"" + aperture + "\".";
      return false;
    }
    group.paths.assign(given.begin() + 1, given.end());
    if (group.paths.empty()) {
      error = "The option --flat-at " + aperture + " names no frame file.";
      return false;
    }
    if (!ExpandFramePatterns(FLAT_AT_OPTION.name, group.paths, error)) return false;
    groups.push_back(std::move(group));
  }
  return true;
}

// An option not given leaves its field as the caller had it, so the defaults of UseConditions
// stand. A refusal can leave earlier fields already changed, and the caller must then drop the
// request.
bool ReadUse(const ParsedArguments& parsed, UseConditions& use, std::string& error) {
  if (const auto text = parsed.Value(USE_EXPOSURE_OPTION)) {
    if (!ParseExposureTime(*text, use.exposure)) {
      error = "The option --use-exposure needs " + std::string(EXPOSURE_TIME_FORM) + ", not \"" + *text + "\".";
      return false;
    }
  }
  if (const auto text = parsed.Value(TEMPERATURE_OPTION)) {
    // Split at the first comma: "25,45" gives 25 for the frames and 45 for the use. A second comma
    // would stay in the second part and make its parse fail.
    const std::size_t comma = text->find(',');
    if (comma == std::string::npos || !ParseNumber(std::string_view(*text).substr(0, comma), use.framesTemperature) ||
        !ParseNumber(std::string_view(*text).substr(comma + 1), use.useTemperature) ||
        std::fabs(use.framesTemperature) > 200 || std::fabs(use.useTemperature) > 200) {
      error =
          "The option --temperature needs FRAMES_C,USE_C, two temperatures in C such as 25,45, not \"" + *text + "\".";
      return false;
    }
    // Set only after both numbers passed. FindRequestWords relies on this flag, not on the values,
    // to decide whether to write the temperatures out.
    use.temperatureGiven = true;
  }
  if (const auto text = parsed.Value(DOUBLING_OPTION)) {
    // The range is written as a negated "within", so that a NaN, for which both comparisons are
    // false, is refused too.
    if (!ParseNumber(std::string_view(*text), use.doubling) || !(use.doubling >= 1 && use.doubling <= 50)) {
      error = "The option --doubling needs the degrees C for the dark current to double, from 1 to 50, not \"" + *text +
              "\".";
      return false;
    }
  }
  return true;
}

// The combinations refused that the option table cannot state: each says why.
bool CheckCombination(const ParsedArguments& parsed, std::string& error) {
  // Returns false as well as filling the error, so that a caller can return its result directly.
  const auto refuse = [&](const OptionRule& option, const char* why) {
    error = std::string("The options ") + option.name + " and " + CAMERA_OPTION.name +
            " cannot be used together: " + why + ".";
    return false;
  };
  // Both refusals concern --camera only. RunFindCommand sets the limits and the kept table from
  // the camera, so a value given by hand would be replaced without notice.
  if (!parsed.Has(CAMERA_OPTION)) return true;
  if (parsed.Has(LIMITS_OPTION)) return refuse(LIMITS_OPTION, "the camera gives the limits");
  if (parsed.Has(KEEP_OPTION)) return refuse(KEEP_OPTION, "the camera's table is kept");
  return true;
}

}  // namespace

bool ReadFindOptions(const ParsedArguments& parsed, FindOptions& options, std::string& error) {
  // Starts from the defaults, because several readers below leave a field alone when its option is
  // absent or "auto".
  options = FindOptions{};
  FindRequest& request = options.request;
  request.darkPaths = parsed.Values(DARK_OPTION);
  request.flatPaths = parsed.Values(FLAT_OPTION);
  if (!ExpandFramePatterns(DARK_OPTION.name, request.darkPaths, error) ||
      !ExpandFramePatterns(FLAT_OPTION.name, request.flatPaths, error)) {
    return false;
  }
  if (!ReadDarkGroups(parsed, options, error) || !ReadUse(parsed, request.use, error)) return false;
  if (!ReadFlatGroups(parsed, request.flatGroups, error)) return false;
  // Stored only when given; otherwise request.limits keeps its default and the finder or the
  // camera has to settle it.
  if (const auto text = parsed.Value(LIMITS_OPTION)) {
    DefectLimits limits{};
    if (!ReadLimits(*text, limits, error)) return false;
    request.limits = limits;
  }
  if (const auto text = parsed.Value(RAW_OPTION)) {
    RawFrameLayout layout;
    if (!ParseRawFrameLayout(*text, layout, error)) {
      // The parser's reason arrives in the same string, so it is wrapped with the option's name
      // here.
      error = std::string("The option ") + RAW_OPTION.name + " is refused: " + error + ".";
      return false;
    }
    request.raw = layout;
  }
  if (const auto text = parsed.Value(CFA_OPTION)) {
    if (!ReadColourFilter(*text, request.cfa, error)) return false;
  }
  if (const auto text = parsed.Value(SIGMA_OPTION)) {
    if (!ReadSigma(*text, request.sigma, error)) return false;
  }
  // Without -o the table goes to standard output, whereas an empty map or report path stands for
  // an option not given.
  request.outputPath = parsed.Value(OUTPUT_OPTION).value_or(STANDARD_OUTPUT_PATH);
  request.mapPath = parsed.Value(MAP_OPTION).value_or("");
  request.reportPath = parsed.Value(REPORT_OPTION).value_or("");
  options.keepPath = parsed.Value(KEEP_OPTION);
  options.write = parsed.Has(WRITE_OPTION);
  options.force = parsed.Has(FORCE_OPTION);
  options.backup = BackupChoiceOf(parsed);
  options.progress = parsed.Has(PROGRESS_OPTION);
  // Files that state their exposure are grouped only once they are read;
  // the command checks the request then.
  return CameraIdOption(parsed, options.cameraId, error) && CheckCombination(parsed, error) &&
         (!options.statedExposurePaths.empty() || CheckFindRequest(request, error));
}
