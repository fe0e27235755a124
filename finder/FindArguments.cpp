/*
 * Turns the command line's words into a FindRequest in one pass from left to right, and ends at
 * the first wrong one with a one-line message. Options with a value fetch it through valueOf,
 * which moves the loop's index on; the frame lists take words up to the next option. Rules between
 * options are checked after the pass, so the order they were given in does not matter. Paths are
 * only recorded, not opened.
 */
#include "finder/FindArguments.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "finder/io/RawReader.h"

namespace {

constexpr double MIN_SIGMA = 1.0;
constexpr double MAX_SIGMA = 1000.0;
// The largest capacity whose budget, at 4 units an entry, still fits 32 bits: 1073741823 entries.
constexpr std::uint32_t MAX_CAPACITY = std::numeric_limits<std::uint32_t>::max() / 4;

// The whole text has to be the number: "12x" stops short of the end and is refused, as are a
// leading space and a value out of the type's range.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  return fault == std::errc() && end == text.data() + text.size();
}

// "A<sep>B<sep>C..." into exactly count unsigned numbers.
bool ParseList(const std::string& text, char separator, std::size_t count, std::uint64_t* values) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t separatorAt = text.find(separator, start);
    const bool last = i + 1 == count;
    // Each number but the last needs a separator after it, and the last must have none. With a
    // count of 3, "1,2" fails at the 2 and "1,2,3,4" at the 3.
    if (last != (separatorAt == std::string::npos)) return false;
    const std::size_t end = last ? text.size() : separatorAt;
    if (!ParseNumber(std::string_view(text).substr(start, end - start), values[i])) return false;
    start = end + 1;
  }
  return true;
}

// A lone "-" is no option and can be a value. "-5" does count as one, so "--sigma -5" is told that
// it needs a value.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

bool ParseFindArguments(const std::vector<std::string>& args, FindRequest& request, std::string& error) {
  // Nothing of an earlier use remains. After a refusal the request holds what was read before the
  // fault.
  request = FindRequest{};
  // sigma has a default, and "auto" leaves cfa unset, so neither field can show that its option
  // was already given; these flags do.
  bool sigmaGiven = false;
  bool cfaAuto = false;
  // A value that is not empty marks the option as already given, so this works directly on the
  // request's strings. Branches that pass a fresh local text must check for repeats themselves.
  auto valueOf = [&](std::size_t& i, std::string& value) {
    if (i + 1 >= args.size() || IsOption(args[i + 1]) || args[i + 1].empty()) {
      error = args[i] + " needs a value";
      return false;
    }
    if (!value.empty()) {
      error = args[i] + " is given twice";
      return false;
    }
    value = args[++i];
    return true;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--dark" || arg == "--flat") {
      std::vector<std::string>& paths = arg == "--dark" ? request.darkPaths : request.flatPaths;
      // A repeated --dark or --flat adds to its list, so the test is whether this one added a
      // file, not whether the list is empty.
      const std::size_t before = paths.size();
      while (i + 1 < args.size() && !IsOption(args[i + 1]) && !args[i + 1].empty()) paths.push_back(args[++i]);
      if (paths.size() == before) {
        error = arg + " needs at least one frame file";
        return false;
      }
    } else if (arg == "--limits") {
      std::string text;
      if (!valueOf(i, text)) return false;
      std::uint64_t v[3] = {};
      // A repeated --limits gets this same message. Width and height must fit the signed 32-bit
      // fields they are cast to below; a capacity of 0 is accepted.
      if (request.limits || !ParseList(text, ',', 3, v) || v[0] < 1 || v[1] < 1 ||
          v[0] > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
          v[1] > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) || v[2] > MAX_CAPACITY) {
        error = "--limits needs WIDTH,HEIGHT,CAPACITY (width and height from 1, capacity up to " +
                std::to_string(MAX_CAPACITY) + " entries), not \"" + text + "\"";
        return false;
      }
      request.limits = FindLimits{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                                  static_cast<std::uint32_t>(v[2])};
    } else if (arg == "--raw") {
      std::string text;
      if (!valueOf(i, text)) return false;
      if (request.raw) {
        error = "--raw is given twice";
        return false;
      }
      RawFrameLayout layout;
      if (!ParseRawFrameLayout(text, layout, error)) {
        error = "--raw: " + error;
        return false;
      }
      request.raw = layout;
    } else if (arg == "--cfa") {
      std::string text;
      if (!valueOf(i, text)) return false;
      ColourFilter filter = ColourFilter::None;
      if (request.cfa || cfaAuto || (text != "auto" && !ParseColourFilter(text, filter))) {
        error = "--cfa needs RGGB, GRBG, GBRG, BGGR, none or auto, once, not \"" + text + "\"";
        return false;
      }
      if (text == "auto") cfaAuto = true;
      else request.cfa = filter;
    } else if (arg == "--sigma") {
      std::string text;
      if (!valueOf(i, text)) return false;
      double sigma = 0;
      // from_chars also reads "nan" and "inf". NaN would pass both range comparisons, so it needs
      // the isfinite test.
      if (sigmaGiven || !ParseNumber(std::string_view(text), sigma) || !std::isfinite(sigma) || sigma < MIN_SIGMA ||
          sigma > MAX_SIGMA) {
        error = "--sigma needs a number from 1 to 1000 (spreads of the noise), not \"" + text + "\"";
        return false;
      }
      sigmaGiven = true;
      request.sigma = sigma;
    } else if (arg == "--keep") {
      if (!valueOf(i, request.keepPath)) return false;
    } else if (arg == "-o") {
      if (!valueOf(i, request.outputPath)) return false;
    } else if (arg == "--map") {
      if (!valueOf(i, request.mapPath)) return false;
    } else if (arg == "--camera") {
      if (!valueOf(i, request.cameraId)) return false;
    } else if (arg == "--report") {
      if (!valueOf(i, request.reportPath)) return false;
    } else if (arg == "--progress") {
      request.progress = true;
    } else if (arg == "--write") {
      request.write = true;
    } else if (arg == "--backup-dir") {
      if (!valueOf(i, request.backupFolder)) return false;
    } else if (arg == "--no-backup") {
      request.noBackup = true;
    } else {
      error = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  // Dark frames are required even when flats are given; flats alone are refused here.
  if (request.darkPaths.empty()) {
    error = "--dark needs at least one frame file";
    return false;
  }
  if (request.limits && !request.cameraId.empty()) {
    error = "--limits and --camera cannot be used together: the camera gives the limits";
    return false;
  }
  return true;
}
