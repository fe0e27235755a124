/*
 * Reads integers, strings and tagged fields from a byte buffer by moving one shared offset
 * forward. That offset never exceeds the size, so the unsigned subtraction in each bounds check
 * cannot wrap.
 */
#include "ByteReader.h"

bool ByteReader::u8(uint8_t& out) {
  if (size_ - offset_ < 1) return false;
  out = data_[offset_++];
  return true;
}

bool ByteReader::u16(uint16_t& out) {
  if (size_ - offset_ < 2) return false;
  out = static_cast<uint16_t>(data_[offset_] | (data_[offset_ + 1] << 8));
  offset_ += 2;
  return true;
}

bool ByteReader::i16(int16_t& out) {
  uint16_t raw = 0;
  if (!u16(raw)) return false;
  out = static_cast<int16_t>(raw);
  return true;
}

bool ByteReader::u32(uint32_t& out) {
  uint16_t low = 0, high = 0;
  // Checking for all four bytes first means a short read consumes nothing.
  if (size_ - offset_ < 4 || !u16(low) || !u16(high)) return false;
  out = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
  return true;
}

bool ByteReader::wideString(std::string& out) {
  out.clear();
  for (;;) {
    uint16_t unit = 0;
    if (!u16(unit)) return false;
    if (unit == 0) return true;
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
}

bool ByteReader::nameOrOrdinal(NameOrOrdinal& out) {
  uint16_t first = 0;
  if (!u16(first)) return false;
  out = NameOrOrdinal{};
  if (first == 0x0000) return true;
  if (first == 0xFFFF) {
    out.kind = NameOrOrdinal::Kind::Ordinal;
    return u16(out.ordinal);
  }
  // The unit was already the first character of a string, so step back and let wideString read it
  // again.
  offset_ -= 2;
  out.kind = NameOrOrdinal::Kind::Name;
  return wideString(out.name);
}

bool ByteReader::skip(size_t count) {
  if (size_ - offset_ < count) return false;
  offset_ += count;
  return true;
}

void ByteReader::alignTo4() {
  // Offset 5 becomes 8, and 8 stays 8.
  size_t aligned = (offset_ + 3) & ~static_cast<size_t>(3);
  offset_ = aligned < size_ ? aligned : size_;
}
