// Fuzzes the reading of a TIFF's stated exposure times with arbitrary files.
// Whatever the offsets and counts claim, the reader stays within the input;
// an accepted page's time is one the finder takes, and each page read had a
// directory of its own in the input, so there are no more pages than the
// input has room for.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "finder/frames/ExposureTime.h"
#include "finder/frames/TiffExposure.h"
#include "finder/frames/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  std::vector<std::optional<double>> pages;
  std::string error;
  if (!ReadTiffExposureTimes(in, size, pages, error)) {
    Check(!error.empty(), "a refusal has a message");
    return 0;
  }
  Check(IsTiffSignature(data, size), "read only after the signature");
  Check(!pages.empty(), "an accepted file has a page");
  // Each page's directory is at a distinct offset from 1 with 2 + 4 bytes at least there.
  Check(pages.size() + 6 <= size, "no more pages than distinct directories fit");
  for (const std::optional<double>& seconds : pages) {
    if (!seconds) continue;
    Check(*seconds >= MIN_EXPOSURE_SECONDS * (1 - 1e-9) && *seconds <= MAX_EXPOSURE_SECONDS,
          "a stated time is one the finder takes");
  }
  // The same bytes read again give the same pages: nothing depends on the stream's state.
  std::istringstream again(bytes);
  std::vector<std::optional<double>> second;
  Check(ReadTiffExposureTimes(again, size, second, error) && second == pages, "a second reading agrees");
  return 0;
}
