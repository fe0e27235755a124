// Whether a library file is 32-bit or 64-bit x86 code, read from its PE
// header without loading it: a program cannot load a library of the other
// bitness, and must say so rather than merely fail.
#pragma once

#include <string>

enum class LibraryBitness { Unknown, Bits32, Bits64 };

// Unknown for a file that is missing, unreadable, not a PE image, or for
// another processor.
LibraryBitness LibraryBitnessOf(const std::string& path);

// The bitness of this program itself.
constexpr LibraryBitness ProgramBitness() {
  return sizeof(void*) == 8 ? LibraryBitness::Bits64 : LibraryBitness::Bits32;
}
