#include "defects/DefectLineMatcher.h"

namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && IsLineSpace(text_[pos_])) ++pos_;
  }

  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool AtEnd() const { return pos_ == text_.size(); }

  // %d: white space, optional sign, one or more digits. A value outside
  // the signed 32-bit range does not match.
  bool TakeNumber(std::int32_t& value) {
    SkipSpace();
    bool negative = false;
    if (Take('-')) {
      negative = true;
    } else {
      Take('+');
    }
    // Magnitude limit: 2147483648 for a negative number, 2147483647 otherwise.
    const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint32_t magnitude = 0;
    std::size_t digits = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const std::uint32_t digit = static_cast<std::uint32_t>(text_[pos_] - '0');
      if (magnitude > (limit - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
      ++digits;
      ++pos_;
    }
    if (digits == 0) return false;
    value = negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string_view TrimLineSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsLineSpace(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsLineSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

LineMatch MatchDefectLine(std::string_view trimmed, std::int32_t (&numbers)[4]) {
  Cursor cursor(trimmed);
  for (int i = 0; i < 4; ++i) {
    // ", " between numbers: the comma right after the number, then any white
    // space, which the next %d would skip anyway.
    if (i > 0 && !cursor.Take(',')) return LineMatch::Other;
    if (!cursor.TakeNumber(numbers[i])) return LineMatch::Other;
  }
  // " %c" converts one more character whenever any text follows.
  cursor.SkipSpace();
  return cursor.AtEnd() ? LineMatch::Four : LineMatch::Other;
}
