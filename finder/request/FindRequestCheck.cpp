/*
 * Decides whether a find request can be run, and words the refusal when it cannot.
 * CheckFindRequest goes through the dark frames, the flat groups, the threshold and the output
 * places in that order, and stops at the first fault with its message in error.
 * DarkGroupsByExposure gives the dark groups merged and sorted, which the checks on the conditions
 * of use depend on.
 */
#include "finder/request/FindRequestCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "finder/frames/ExposureTime.h"
#include "finder/frames/FNumber.h"
#include "finder/series/ExposureSeries.h"
#include "output/OutputFiles.h"

namespace {

bool CheckDarkGroups(const FindRequest& request, std::string& error) {
  for (const DarkGroup& g : request.darkGroups) {
    if (g.paths.empty()) {
      error = "The dark frames at " + FormatExposureTime(g.exposure) + " name no file.";
      return false;
    }
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(g.exposure >= MIN_EXPOSURE_SECONDS && g.exposure <= MAX_EXPOSURE_SECONDS)) {
      error = "A dark group's exposure is not from 1 us to a day.";
      return false;
    }
  }
  if (!request.darkGroups.empty() && !request.darkPaths.empty()) {
    error = "Dark frames at stated exposures and at an unstated one cannot be mixed.";
    return false;
  }
  // Groups at the same exposure are merged before they are counted: two groups at 0.5 s are one
  // exposure and cannot support a prediction.
  const std::vector<DarkGroup> groups = DarkGroupsByExposure(request);
  const double use = request.use.exposure;
  if ((use > 0 || request.use.temperatureGiven) && groups.size() < 2) {
    error = std::string(use > 0 ? "An exposure of use" : "A temperature of use") +
            " needs dark frames at two exposures or more, to tell each pixel's dark current.";
    return false;
  }
  // An exposure of use above zero gets here only with two groups or more, so back() exists, and
  // the sort makes it the longest. The small factor lets an exposure exactly at the limit pass
  // despite rounding.
  if (use > 0 && use > groups.back().exposure * PREDICTION_REACH * (1 + 1e-9)) {
    error = "The exposure of use " + FormatExposureTime(use) + " is beyond " +
            std::to_string(static_cast<int>(PREDICTION_REACH)) + " x the longest exposure given (" +
            FormatExposureTime(groups.back().exposure) + "): the prediction does not reach that far.";
    return false;
  }
  if (request.use.temperatureGiven && !(request.use.doubling > 0)) {
    error = "The doubling figure must be above 0 C.";
    return false;
  }
  return true;
}

}  // namespace

// NaN and infinity are spelled out here because printf's text for them varies between platforms.
// Others use %g, so 6.0 reads "6" and 1000.0 reads "1000".
std::string FindSigmaText(double sigma) {
  if (std::isnan(sigma)) return "nan";
  if (std::isinf(sigma)) return sigma < 0 ? "-inf" : "inf";
  char text[32];
  std::snprintf(text, sizeof text, "%g", sigma);
  return text;
}

// Takes the given value as text, so that it can also quote input that is no number. The bounds
// come from the constants and read "from 1 to 1000".
std::string SigmaRefusal(const std::string& given) {
  return "The threshold needs a number from " + FindSigmaText(MIN_FIND_SIGMA) + " to " + FindSigmaText(MAX_FIND_SIGMA) +
         " (spreads of the noise), not \"" + given + "\".";
}

namespace {

// Flat frames by aperture: each group has frames and an f-number, and there
// are two apertures at least to compare.
bool CheckFlatGroups(const FindRequest& request, std::string& error) {
  // Flat groups are optional, so having none is no fault.
  if (request.flatGroups.empty()) return true;
  for (const FlatGroup& g : request.flatGroups) {
    if (!(g.fNumber >= MIN_F_NUMBER && g.fNumber <= MAX_F_NUMBER)) {
      error = "A flat group's aperture is not from f/0.5 to f/128.";
      return false;
    }
    if (g.paths.empty()) {
      error = "The flat frames at " + FNumberText(g.fNumber) + " name no file.";
      return false;
    }
    if (g.fNumber != request.flatGroups.front().fNumber) return true;
  }
  // Reached when no group's aperture differs from the first one's, which includes a single group.
  error = "Flat frames at one aperture (" + FNumberText(request.flatGroups.front().fNumber) +
          ") have nothing to be compared with: give flats at a second aperture, or give them as --flat.";
  return false;
}

}  // namespace

bool CheckFindRequest(const FindRequest& request, std::string& error) {
  if (request.darkPaths.empty() && request.darkGroups.empty()) {
    error = "No dark frame is named: at least one is needed, a frame taken with the lens covered.";
    return false;
  }
  // The dark groups are checked first, so their message wins when both kinds have a fault.
  if (!CheckDarkGroups(request, error) || !CheckFlatGroups(request, error)) return false;
  // A NaN threshold fails the range test as well and is quoted as "nan".
  if (!FindSigmaInRange(request.sigma)) {
    error = SigmaRefusal(FindSigmaText(request.sigma));
    return false;
  }
  if (request.outputPath.empty()) {
    error =
        "No place is named for the table: a file, or " + std::string(STANDARD_OUTPUT_PATH) + " for standard output.";
    return false;
  }
  // One stream cannot carry two documents.
  const auto onStandardOutput = [](const std::string& path) { return path == STANDARD_OUTPUT_PATH ? 1 : 0; };
  // An empty map or report path means the document is not wanted and counts as 0. A table and a
  // report both at "-" add up to 2 and are refused.
  if (onStandardOutput(request.outputPath) + onStandardOutput(request.mapPath) + onStandardOutput(request.reportPath) >
      1) {
    error = "Only one of the table, the map and the report can go to standard output: give the others a file.";
    return false;
  }
  return true;
}

// Works on copies and leaves the request as it was. Groups at 2 s, 1 s and 2 s come back as 1 s,
// then 2 s with the files of both in their given order.
std::vector<DarkGroup> DarkGroupsByExposure(const FindRequest& request) {
  std::vector<DarkGroup> groups;
  for (const DarkGroup& g : request.darkGroups) {
    // Exposures must be exactly equal to be merged; nearly equal ones stay separate groups.
    auto same =
        std::find_if(groups.begin(), groups.end(), [&](const DarkGroup& o) { return o.exposure == g.exposure; });
    if (same == groups.end()) {
      groups.push_back(g);
    } else {
      same->paths.insert(same->paths.end(), g.paths.begin(), g.paths.end());
    }
  }
  std::sort(groups.begin(), groups.end(),
            [](const DarkGroup& a, const DarkGroup& b) { return a.exposure < b.exposure; });
  return groups;
}
