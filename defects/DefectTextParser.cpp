/*
 * Splits a text at its line feeds and hands the lines to one DefectListParser, so the capacity
 * total runs across the whole text. The first refusal ends the loop and is kept with its line
 * number for the one-line message.
 */
#include "defects/DefectTextParser.h"

bool ParseDefectText(std::string_view text, const DefectLimits& limits, DefectTable& table,
                     DefectTextRefusal& refusal) {
  DefectListParser parser(limits, table);
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  // With <=, a text ending in LF has one more, empty line, and an empty text has one; ParseLine
  // skips both.
  while (start <= text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(start, end - start);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    const LineVerdict verdict = parser.ParseLine(line);
    if (IsRefusal(verdict)) {
      refusal = DefectTextRefusal{lineNumber, verdict};
      return false;
    }
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return true;
}

std::string DescribeTextRefusal(std::string_view name, const DefectTextRefusal& refusal, const DefectLimits& limits) {
  return OnOneLine(std::string(name) + ":" + std::to_string(refusal.line) + ": " +
                   DescribeRefusal(refusal.verdict, limits).message);
}

// CR LF gives one blank, "as \n" keeps just the blank it has, and breaks at the start vanish.
std::string OnOneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
