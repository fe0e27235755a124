// A whole defect list text, as a file or a pipe holds it, parsed line by line
// the way the dialog parses its edit box: lines counted from 1, blank ones
// included, and the first refused line ends the parse.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "defects/DefectListParser.h"
#include "defects/DefectTable.h"

struct DefectTextRefusal {
  std::size_t line = 0;  // counted from 1
  LineVerdict verdict = LineVerdict::Skipped;
};

// A line ends at LF, and a CR right before it belongs to the break, so text
// with CR LF and text with LF alone give the same lines. True when every line
// was accepted; false with the first refusal in `refusal`, the table then
// holding what was stored up to it.
bool ParseDefectText(std::string_view text, const DefectLimits& limits, DefectTable& table, DefectTextRefusal& refusal);

// "NAME:LINE: MESSAGE" on one line: the refusal's message as the dialog
// words it, each of its line breaks a blank.
std::string DescribeTextRefusal(std::string_view name, const DefectTextRefusal& refusal, const DefectLimits& limits);

// The text on one line: each line break becomes a blank (none where a blank
// already stands before it), and trailing blanks are dropped.
std::string OnOneLine(std::string_view text);
