// How norrithctl speaks: results on standard output in lines ending CR LF,
// as the dialog's edit box holds them; messages on standard error, one line each.
#pragma once

#include <iosfwd>
#include <string>

constexpr char CTL_LINE_END[] = "\r\n";

// Writes the message as one line: each line break of the dialog's texts
// becomes one blank (none where a blank already stands before it).
void Tell(std::ostream& err, const std::string& message);
