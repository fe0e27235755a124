// Fuzzes the PGM reader with arbitrary files. A frame is opened only when the
// input backs its claimed size, so no claim can make the reader ask for more
// than the input; a frame read whole must be the input's last width x height
// samples (the header ends in one white space and nothing may follow the
// data), decoded here independently.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "finder/frames/FrameSize.h"
#include "finder/frames/PgmReader.h"
#include "finder/frames/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::unique_ptr<FrameReader> reader = OpenPgmStream(std::make_unique<std::istringstream>(bytes), error);
  if (!reader) {
    Check(!error.empty(), "a refused header has a message");
    return 0;
  }
  const FrameFormat format = reader->Format();
  Check(format.width >= 1 && format.width <= MAX_FRAME_SIDE, "width in range");
  Check(format.height >= 1 && format.height <= MAX_FRAME_SIDE, "height in range");
  Check(format.maxValue >= 1 && format.maxValue <= 65535, "maxval in range");
  Check(size >= 2 && bytes[0] == 'P' && bytes[1] == '5', "opened only after the signature");

  const std::size_t sampleBytes = format.maxValue > 255 ? 2 : 1;
  const std::uint64_t dataBytes = std::uint64_t{format.width} * format.height * sampleBytes;
  // The claimed size is backed by the input before anything is sized from it.
  Check(dataBytes < size, "an opened frame's samples fit in the input after its header");
  std::vector<std::uint16_t> row(format.width);
  std::vector<std::uint16_t> samples;  // every row read; each took a byte of input at least
  std::uint32_t y = 0;
  for (; y < format.height; ++y) {
    if (!reader->ReadRow(row.data())) break;
    for (std::uint16_t value : row) Check(value <= format.maxValue, "sample at most maxval");
    samples.insert(samples.end(), row.begin(), row.end());
  }
  if (y < format.height) {
    Check(!reader->Error().empty(), "a failed row has a message");
    // The length was checked at opening: only a sample can fail a row.
    Check(reader->Error().find("above maxval") != std::string::npos, "a row fails only for its samples");
    Check(!reader->ReadRow(row.data()), "a reader stays failed");
    return 0;
  }
  Check(size > dataBytes, "a whole frame has a header before its data");
  const char end = bytes[static_cast<std::size_t>(size - dataBytes - 1)];
  Check(end == ' ' || end == '\t' || end == '\n' || end == '\r' || end == '\v' || end == '\f',
        "one white space ends the header");
  const std::size_t start = static_cast<std::size_t>(size - dataBytes);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t at = start + i * sampleBytes;
    const std::uint16_t expected =
        sampleBytes == 1 ? data[at] : static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    Check(samples[i] == expected, "sample as the file holds it");
  }
  Check(!reader->ReadRow(row.data()) && !reader->Error().empty(), "no row after the last");
  return 0;
}
