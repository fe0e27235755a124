/*
 * Tells a DLL's bitness from a few header bytes: the "MZ" mark, the offset stored at 0x3C, then
 * the PE signature and the machine field after it. A failed read or check ends in Unknown, so
 * callers get no error detail.
 */
#include "camera/LibraryBitness.h"

#include <cstdint>
#include <fstream>

namespace {

// The DOS header's pointer to the PE header, and what the PE header starts with.
constexpr std::streamoff PE_OFFSET_FIELD = 0x3C;
constexpr unsigned char PE_SIGNATURE[4] = {'P', 'E', 0, 0};
constexpr std::uint16_t MACHINE_I386 = 0x014C;
constexpr std::uint16_t MACHINE_AMD64 = 0x8664;

std::uint32_t Little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  // Runs from the last byte down, as the lowest byte is stored first: 4C 01 gives 0x014C.
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

bool ReadAt(std::ifstream& file, std::streamoff offset, unsigned char* bytes, std::streamsize count) {
  file.seekg(offset);
  file.read(reinterpret_cast<char*>(bytes), count);
  return file && file.gcount() == count;
}

}  // namespace

LibraryBitness LibraryBitnessOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return LibraryBitness::Unknown;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // Also catches a failed tellg, which gives -1.
  if (size < PE_OFFSET_FIELD + 4) return LibraryBitness::Unknown;

  unsigned char dos[2];
  unsigned char field[4];
  if (!ReadAt(file, 0, dos, 2) || dos[0] != 'M' || dos[1] != 'Z') return LibraryBitness::Unknown;
  if (!ReadAt(file, PE_OFFSET_FIELD, field, 4)) return LibraryBitness::Unknown;
  // The pointer comes from the file: the signature and machine must lie inside it.
  const std::uint32_t peOffset = Little(field, 4);
  // Six bytes are needed: four of signature, two of machine. The size is at least 64 here, so the
  // subtraction cannot wrap; in a 64-byte file 58 is the last offset accepted.
  if (peOffset > static_cast<std::uint64_t>(size) - 6) return LibraryBitness::Unknown;

  unsigned char pe[6];
  if (!ReadAt(file, peOffset, pe, 6)) return LibraryBitness::Unknown;
  for (int i = 0; i < 4; ++i) {
    if (pe[i] != PE_SIGNATURE[i]) return LibraryBitness::Unknown;
  }
  switch (Little(pe + 4, 2)) {
    case MACHINE_I386:
      return LibraryBitness::Bits32;
    case MACHINE_AMD64:
      return LibraryBitness::Bits64;
    default:
      return LibraryBitness::Unknown;
  }
}
