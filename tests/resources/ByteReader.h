// Bounds-checked little-endian reader over a resource's bytes. Every read
// reports false instead of running past the end, so a malformed resource
// fails a test rather than crashing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A field that holds either nothing, a 16-bit ordinal or a UTF-16 string.
struct NameOrOrdinal {
  enum class Kind { None, Ordinal, Name };
  Kind kind = Kind::None;
  uint16_t ordinal = 0;
  std::string name;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool u8(uint8_t& out);
  bool u16(uint16_t& out);
  bool i16(int16_t& out);
  bool u32(uint32_t& out);
  // NUL-terminated UTF-16; code units outside ASCII become '?'.
  bool wideString(std::string& out);
  bool nameOrOrdinal(NameOrOrdinal& out);
  bool skip(size_t count);
  // Padding to the next 32-bit boundary, counted from the first byte; stops
  // at the end, where trailing padding may be left out.
  void alignTo4();

  size_t offset() const { return offset_; }
  size_t size() const { return size_; }
  const uint8_t* at(size_t offset) const { return data_ + offset; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};
