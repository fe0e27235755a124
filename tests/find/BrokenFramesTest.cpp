// norrithctl.exe find under Wine on a few hundred broken TIFF, PNG and BMP
// frames, made from valid ones by a seeded mutator: bytes flipped, the file
// cut short, header fields set to edge values. Each run must end in time
// with status 0 or 2 (a refusal in one line), without a crash or a runaway
// in memory; and a header claiming 65535 x 65535 is refused by its need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "sim/model/SimDescription.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/find/CamsimFrameFiles.h"
#include "tests/find/GreyImageFiles.h"
#include "tests/ui/SimCameras.h"

namespace {

constexpr std::uint32_t K_WIDTH = 40, K_HEIGHT = 30;
constexpr int K_MUTANTS_PER_FORMAT = 100;
// Under the emulated 32-bit Wine each program start costs about a second: a
// sample of the same seeded series (its first mutants) is run there.
constexpr int K_MUTANTS_PER_FORMAT_EMULATED = 12;
constexpr std::uint64_t K_MEMORY_LIMIT = 512ull << 20;

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}
void PutBig(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size && at + i < bytes.size(); ++i)
    bytes[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}
std::uint32_t GetLittle(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t Crc32(const std::string& bytes, std::size_t from, std::size_t length) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + length; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// An 8-bit grey BMP (palette of 256 greys), bottom-up rows, written by hand.
std::string GreyBmp(std::uint32_t width, std::uint32_t height, const std::vector<std::uint16_t>& samples) {
  const std::uint32_t stride = (width + 3) / 4 * 4, offset = 14 + 40 + 1024, size = offset + stride * height;
  std::string bytes(size, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLittle(bytes, 2, size, 4);
  PutLittle(bytes, 10, offset, 4);
  PutLittle(bytes, 14, 40, 4);
  PutLittle(bytes, 18, width, 4);
  PutLittle(bytes, 22, height, 4);
  PutLittle(bytes, 26, 1, 2);
  PutLittle(bytes, 28, 8, 2);
  PutLittle(bytes, 34, stride * height, 4);
  PutLittle(bytes, 46, 256, 4);
  for (std::uint32_t i = 0; i < 256; ++i) PutLittle(bytes, 54 + 4 * i, i * 0x010101u, 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      bytes[offset + (height - 1 - y) * stride + x] = static_cast<char>(samples[y * width + x] >> 8);
  return bytes;
}

struct Field {
  std::size_t at;
  int size;
};

// The header fields a mutation may set, by format.
std::vector<Field> HeaderFields(const std::string& format, const std::string& bytes) {
  if (format == "png") return {{16, 4}, {20, 4}, {24, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {33, 4}};
  if (format == "bmp") return {{2, 4}, {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}, {30, 4}, {34, 4}, {46, 4}};
  // TIFF: the first directory's offset, then each entry's type, count and value.
  std::vector<Field> fields = {{4, 4}};
  const std::uint32_t ifd = GetLittle(bytes, 4, 4);
  const std::uint32_t entries = GetLittle(bytes, ifd, 2);
  fields.push_back({ifd, 2});
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    fields.push_back({entry + 2, 2});
    fields.push_back({entry + 4, 4});
    fields.push_back({entry + 8, 4});
  }
  return fields;
}

std::string Mutate(const std::string& format, const std::string& valid, std::mt19937& random) {
  std::string bytes = valid;
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  switch (pick(3)) {
    case 0:  // bytes flipped
      for (std::size_t n = 1 + pick(8); n > 0; --n) bytes[pick(bytes.size())] ^= static_cast<char>(1 + pick(255));
      break;
    case 1:  // cut short
      bytes.resize(1 + pick(bytes.size() - 1));
      break;
    default: {  // a header field at an edge value
      const std::vector<Field> fields = HeaderFields(format, bytes);
      const Field field = fields[pick(fields.size())];
      const std::uint32_t values[] = {0,      1,       2,          7,          0x7FFF,
                                      0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, static_cast<std::uint32_t>(random())};
      const std::uint32_t value = values[pick(std::size(values))];
      if (format == "png") {
        PutBig(bytes, field.at, value, field.size);
        // Half the time the header's checksum is mended, so that the decoder believes it.
        if (field.at < 29 && pick(2) == 0) PutBig(bytes, 29, Crc32(bytes, 12, 17), 4);
      } else {
        PutLittle(bytes, field.at, value, field.size);
      }
    }
  }
  return bytes;
}

// A level dark frame with a little texture: nothing in it stands out.
std::vector<std::uint16_t> Gradient() {
  std::vector<std::uint16_t> samples(K_WIDTH * K_HEIGHT);
  for (std::uint32_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::uint16_t>(1000 + (i % K_WIDTH + i / K_WIDTH) % 3);
  return samples;
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(NorrithCtlBrokenFrames, EachEndsInTimeWithStatus0Or2AndOneLineOfRefusal) {
  const bool emulated = UnderEmulatedWine32();
  const int mutantsPerFormat = emulated ? K_MUTANTS_PER_FORMAT_EMULATED : K_MUTANTS_PER_FORMAT;
  if (emulated)
    std::printf("emulated 32-bit Wine: %d mutants per format of %d\n", mutantsPerFormat, K_MUTANTS_PER_FORMAT);
  const CtlFolder folder(CameraBlock(1, "Brimlet BX-320", K_WIDTH, K_HEIGHT, 64, ""));
  const std::vector<std::uint16_t> samples = Gradient();
  ASSERT_TRUE(WriteGrey16Png(folder.File("valid.png"), K_WIDTH, K_HEIGHT, samples));
  ASSERT_TRUE(WriteGrey16Tiff(folder.File("valid.tif"), K_WIDTH, K_HEIGHT, samples));
  WriteWholeFile(folder.File("valid.bmp"), GreyBmp(K_WIDTH, K_HEIGHT, samples));

  std::mt19937 random(20261215);
  int refused = 0, read = 0;
  for (const std::string format : {"tif", "png", "bmp"}) {
    const std::string valid = ReadWholeFile(folder.File("valid." + format));
    // The valid frame itself is read.
    const CtlResult whole = folder.Run("find --dark valid." + format);
    ASSERT_EQ(whole.status, 0) << format << ": " << whole.err;
    for (int i = 0; i < mutantsPerFormat; ++i) {
      const std::string name = "broken-" + std::to_string(i) + "." + format;
      WriteWholeFile(folder.File(name), Mutate(format, valid, random));
      const CtlResult result = folder.Run("find --dark " + name, "");
      SCOPED_TRACE(name);
      ASSERT_TRUE(result.status == 0 || result.status == 2) << "status " << result.status << ": " << result.err;
      if (result.status == 2) {
        ++refused;
        EXPECT_EQ(Lines(result.err), 1u) << result.err;
        EXPECT_EQ(result.err.rfind(name + ": ", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
      } else {
        ++read;
      }
      if (result.peakMemory != 0) {
        EXPECT_LT(result.peakMemory, K_MEMORY_LIMIT);
      }
      if (!HasFailure()) std::remove(folder.File(name).c_str());
    }
  }
  std::printf("%d broken frames refused, %d read as frames\n", refused, read);
  EXPECT_GT(refused, mutantsPerFormat);
}

// A header that claims the largest frame, with no data to back it: refused
// from the need the claim makes, before anything is read or allocated.
TEST(NorrithCtlBrokenFrames, AClaimOfTheLargestFrameIsRefusedByItsNeed) {
  const CtlFolder folder(CameraBlock(1, "Brimlet BX-320", K_WIDTH, K_HEIGHT, 64, ""));
  const std::vector<std::uint16_t> samples = Gradient();
  std::string bmp = GreyBmp(K_WIDTH, K_HEIGHT, samples);
  PutLittle(bmp, 18, 65535, 4);
  PutLittle(bmp, 22, 65535, 4);
  WriteWholeFile(folder.File("huge.bmp"), bmp);
  WriteWholeFile(folder.File("huge.pgm"), "P5 65535 65535 65535\n\1\2");

  const CtlResult fromBmp = folder.Run("find --dark huge.bmp");
  EXPECT_EQ(fromBmp.status, 2) << fromBmp.err;
  EXPECT_EQ(Lines(fromBmp.err), 1u) << fromBmp.err;
  EXPECT_EQ(fromBmp.err.rfind("huge.bmp: the frame is 65535 x 65535: finding its defects needs ", 0), 0u)
      << fromBmp.err;
  EXPECT_NE(fromBmp.err.find(" GB are free\n"), std::string::npos) << fromBmp.err;
  if (fromBmp.peakMemory != 0) {
    EXPECT_LT(fromBmp.peakMemory, K_MEMORY_LIMIT);
  }

  const CtlResult fromPgm = folder.Run("find --dark huge.pgm");
  EXPECT_EQ(fromPgm.status, 2) << fromPgm.err;
  EXPECT_EQ(fromPgm.err,
            "huge.pgm: the header claims 65535 x 65535 samples (8589672450 bytes), but 2 follow it: the data ends in "
            "row 0 of 65535 (file truncated?)\n");
  if (fromPgm.peakMemory != 0) {
    EXPECT_LT(fromPgm.peakMemory, K_MEMORY_LIMIT);
  }
}

}  // namespace
