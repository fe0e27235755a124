/*
 * Sorts files into groups by the exposure time stated inside them. FileExposure reduces a file to
 * one time, or to an error that starts with its path, by checking the signature, having
 * ReadTiffExposureTimes list the pages' times and requiring them to be equal.
 * GroupByStatedExposure then collects paths under equal times, in the order the times first
 * appear.
 */
#include "finder/frames/StatedExposures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "finder/frames/ExposureTime.h"
#include "finder/frames/TiffExposure.h"

namespace {

const char NO_EXPOSURE[] =
    "states no exposure time (a TIFF page's ExposureTime tag, 33434): give its exposure with --dark-at TIME";

// The one exposure all of the file's pages state.
bool FileExposure(const std::string& path, double& seconds, std::string& error) {
  std::error_code ec;
  // With an error code the test does not throw: a path that does not exist counts as no folder and
  // is left for the open below to report.
  if (std::filesystem::is_directory(std::filesystem::u8path(path), ec)) {
    error = path + ": it is a folder, not a file";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    error = path + ": cannot open it (" + (errno ? std::strerror(errno) : "unknown reason") + ")";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || !in) {
    error = path + ": cannot find its size";
    return false;
  }
  unsigned char head[4] = {};
  in.seekg(0, std::ios::beg);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file under four bytes gives a short gcount, which the signature test refuses.
  if (!IsTiffSignature(head, static_cast<std::size_t>(in.gcount()))) {
    error = path + ": it " + NO_EXPOSURE;
    return false;
  }
  std::vector<std::optional<double>> pages;
  std::string fault;
  if (!ReadTiffExposureTimes(in, static_cast<std::uint64_t>(size), pages, fault)) {
    error = path + ": " + fault;
    return false;
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string page = pages.size() > 1 ? "page " + std::to_string(p + 1) + " " : "it ";
    if (!pages[p]) {
      error = path + ": " + page + NO_EXPOSURE;
      return false;
    }
    // Exact comparison suits quotients: 1/100 and 10/1000 divide to the same double. The first
    // page was found to state a time when p was 0, so front() holds a value here.
    if (*pages[p] != *pages.front()) {
      error = path + ": page " + std::to_string(p + 1) + " states " + FormatExposureTime(*pages[p]) +
              ", but page 1 states " + FormatExposureTime(*pages.front()) +
              ": a file's pages are read as one stack at one exposure; save each exposure's frames in files of "
              "their own";
      return false;
    }
  }
  seconds = *pages.front();
  return true;
}

}  // namespace

bool GroupByStatedExposure(const std::vector<std::string>& paths, std::vector<DarkGroup>& groups, std::string& error) {
  // Built apart so that a failure on a later file leaves groups as it was.
  std::vector<DarkGroup> found;
  for (const std::string& path : paths) {
    double seconds = 0;
    if (!FileExposure(path, seconds, error)) return false;
    auto same = std::find_if(found.begin(), found.end(), [&](const DarkGroup& g) { return g.exposure == seconds; });
    if (same == found.end()) same = found.insert(found.end(), DarkGroup{seconds, {}});
    same->paths.push_back(path);
  }
  groups.insert(groups.end(), found.begin(), found.end());
  return true;
}
