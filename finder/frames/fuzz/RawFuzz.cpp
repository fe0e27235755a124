// Fuzzes the raw layout text and the raw reader. The input's first line is
// the layout text, checked against a reference reading of WIDTHxHEIGHTxBITS;
// the rest is the dump, read with that layout (or a small one from the input
// when the text is refused) and compared with its little-endian samples.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "finder/frames/FrameSize.h"
#include "finder/frames/RawReader.h"
#include "finder/frames/fuzz/FuzzCheck.h"

namespace {

// Three runs of 1 to 9 digits separated by 'x' or 'X', and nothing else.
bool ReferenceLayout(const std::string& text, RawFrameLayout& layout) {
  std::uint64_t fields[3] = {};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= text.size() || (text[at] != 'x' && text[at] != 'X')) return false;
      ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    std::size_t first = start;
    while (first < at && text[first] == '0') ++first;  // leading zeros do not count as length
    if (at == start || at - first > 9) return false;
    fields[i] = std::strtoull(text.substr(start, at - start).c_str(), nullptr, 10);
  }
  if (at != text.size()) return false;
  if (fields[0] < 1 || fields[0] > MAX_FRAME_SIDE || fields[1] < 1 || fields[1] > MAX_FRAME_SIDE) return false;
  if (fields[2] != 8 && fields[2] != 16) return false;
  layout = {static_cast<std::uint32_t>(fields[0]), static_cast<std::uint32_t>(fields[1]),
            static_cast<std::uint32_t>(fields[2])};
  return true;
}

// A named format's dump opens exactly at its size, and every row reads or
// says why not.
void ReadNamed(const RawFrameLayout& layout, const std::string& dump) {
  std::string error;
  std::unique_ptr<FrameReader> reader =
      OpenRawStream(std::make_unique<std::istringstream>(dump), dump.size(), layout, error);
  Check((reader != nullptr) == (RawFrameBytes(layout) == dump.size()), "a named dump opens exactly at its size");
  if (!reader) return;
  std::vector<std::uint16_t> row(layout.width);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    if (!reader->ReadRow(row.data())) {
      Check(!reader->Error().empty(), "a refused row has a message");
      return;
    }
    for (std::uint16_t v : row) Check(v <= reader->Format().maxValue, "samples within the format's bits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string text = input.substr(0, newline);
  const std::string dump = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  RawFrameLayout parsed{7, 7, 7};
  std::string error;
  const bool accepted = ParseRawFrameLayout(text, parsed, error);
  RawFrameLayout reference;
  // A named format is checked by its size part; its packings by the unit tests.
  const std::size_t colon = text.find(':');
  const bool named = colon != std::string::npos;
  const bool expected = ReferenceLayout(named ? text.substr(0, colon) + "x8" : text, reference);
  // Numbers of ten digits or more are beyond every limit; the reference only
  // reads nine, so such texts must simply be refused.
  if (named) {
    Check(!accepted || expected, "a named layout's size read as the reference reads it");
    if (accepted) {
      ReadNamed(parsed, dump);
      return 0;
    }
  } else {
    Check(accepted == expected, "layout accepted as the reference reads it");
  }
  if (accepted && !named) {
    Check(parsed.width == reference.width && parsed.height == reference.height && parsed.bits == reference.bits,
          "layout values as the reference reads them");
  } else if (!accepted) {
    Check(!error.empty(), "a refused layout has a message");
    Check(parsed.width == 7 && parsed.height == 7 && parsed.bits == 7, "a refused layout leaves the output alone");
    // Still exercise the reader, with a small layout the dump may match.
    const std::uint8_t seed = dump.empty() ? 0 : static_cast<std::uint8_t>(dump[0]);
    parsed = {1u + seed % 7u, 1u + (seed >> 3) % 5u, seed & 0x80 ? 16u : 8u};
  }

  error.clear();
  std::unique_ptr<FrameReader> reader =
      OpenRawStream(std::make_unique<std::istringstream>(dump), dump.size(), parsed, error);
  const std::size_t sampleBytes = parsed.bits / 8;
  const std::uint64_t needed = std::uint64_t{parsed.width} * parsed.height * sampleBytes;
  Check((reader != nullptr) == (needed == dump.size()), "opened exactly when the size matches");
  if (!reader) {
    Check(!error.empty(), "a refused dump has a message");
    return 0;
  }
  const FrameFormat format = reader->Format();
  Check(format.width == parsed.width && format.height == parsed.height, "size of the layout");
  Check(format.maxValue == (sampleBytes == 1 ? 255u : 65535u), "full scale of the depth");
  std::vector<std::uint16_t> row(format.width);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(dump.data());
  for (std::uint32_t y = 0; y < format.height; ++y) {
    Check(reader->ReadRow(row.data()), "every row of a matching dump reads");
    for (std::uint32_t x = 0; x < format.width; ++x) {
      const std::size_t at = (std::size_t{y} * format.width + x) * sampleBytes;
      const std::uint16_t value =
          sampleBytes == 1 ? bytes[at] : static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
      Check(row[x] == value, "sample as the dump holds it");
    }
  }
  Check(!reader->ReadRow(row.data()) && !reader->Error().empty(), "no row after the last");
  return 0;
}
