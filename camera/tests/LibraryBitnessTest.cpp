// The bitness read from hand-packed PE headers, and every way a header can
// be short, foreign or lying about where the PE header is.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera/LibraryBitness.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the value low byte first, as PE headers store it. The caller makes sure that four bytes
// from `at` exist.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// "MZ", the PE header's offset at 0x3C, then "PE\0\0" and the machine at `peOffset`.
Bytes Image(std::uint32_t peOffset, unsigned char machineLow, unsigned char machineHigh, std::size_t size = 0x200) {
  Bytes bytes(size, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put32(bytes, 0x3C, peOffset);
  // The sum is taken in 64 bits, as 0xFFFFFFFF + 6 would wrap to 5 in 32 and pass. When the header
  // does not fit it is left out, and the offset field points at nothing.
  if (std::uint64_t{peOffset} + 6 <= size) {
    const unsigned char pe[6] = {'P', 'E', 0, 0, machineLow, machineHigh};
    for (int i = 0; i < 6; ++i) bytes[peOffset + i] = pe[i];
  }
  return bytes;
}

class LibraryBitnessTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, so tests run at the same time in separate processes
    // do not delete each other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("norrith-bitness-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (folder_ / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Opening it also empties the file, which lets the cases reuse one name.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(LibraryBitnessTest, MachineOfAWellFormedHeader) {
  struct Case {
    const char* what;
    Bytes bytes;
    LibraryBitness expected;
  };
  // The machine is stored low byte first: 4C 01 is 0x014C. The arm64 case shares its low byte 0x64
  // with amd64, so it fails a reader that looks at one byte only. An image of 0x46 bytes with its
  // header at 0x40 ends right after the machine field.
  const Case cases[] = {
      {"i386", Image(0x80, 0x4C, 0x01), LibraryBitness::Bits32},
      {"amd64", Image(0x80, 0x64, 0x86), LibraryBitness::Bits64},
      {"amd64, PE header ending the file", Image(0x40, 0x64, 0x86, 0x46), LibraryBitness::Bits64},
      {"arm64", Image(0x80, 0x64, 0xAA), LibraryBitness::Unknown},
      {"machine bytes swapped", Image(0x80, 0x01, 0x4C), LibraryBitness::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LibraryBitnessOf(Write("lib.dll", c.bytes)), c.expected) << c.what;
  }
}

TEST_F(LibraryBitnessTest, AnythingButAPeImageIsUnknown) {
  Bytes noMz = Image(0x80, 0x64, 0x86);
  noMz[0] = 'Z';
  noMz[1] = 'M';
  Bytes badSignature = Image(0x80, 0x64, 0x86);
  // 0x83 is the last of the four signature bytes, so a check of "PE" alone would let this image
  // through.
  badSignature[0x83] = 1;
  const Bytes whole = Image(0x80, 0x64, 0x86);
  // The offset field covers 0x3C to 0x3F, so this cut keeps two of its four bytes.
  const Bytes shortOfOffset(whole.begin(), whole.begin() + 0x3E);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", Bytes()},
      {"no MZ", noMz},
      {"PE signature wrong", badSignature},
      {"file ends inside the DOS header", Bytes{'M', 'Z', 0, 0}},
      {"file ends inside the PE offset field", shortOfOffset},
      {"PE header one byte past the end", Image(0x41, 0x64, 0x86, 0x46)},
      {"PE offset far past the end", Image(0x7FFFFFF0, 0x64, 0x86)},
      {"PE offset at the top of its range", Image(0xFFFFFFFF, 0x64, 0x86)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LibraryBitnessOf(Write("lib.dll", c.bytes)), LibraryBitness::Unknown) << c.what;
  }
  // A file that cannot be opened gives the same answer as one that is not a PE image.
  EXPECT_EQ(LibraryBitnessOf((folder_ / "absent.dll").string()), LibraryBitness::Unknown);
}

}  // namespace
