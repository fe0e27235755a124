// Matches a trimmed defect line against "%d, %d, %d, %d %c" the way
// formatted input would, by hand so that overflow is defined.
#pragma once

#include <cstdint>
#include <string_view>

// White space of formatted input and of the line trimming: " \t\n\v\f\r".
inline bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view TrimLineSpace(std::string_view text);

enum class LineMatch {
  Four,   // exactly four numbers and nothing after them
  Other,  // anything else: fewer numbers, more text, a number beyond 32 bits
};

LineMatch MatchDefectLine(std::string_view trimmed, std::int32_t (&numbers)[4]);
