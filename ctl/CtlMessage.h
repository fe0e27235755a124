// How norrithctl tells the user something: a message on standard error, one
// line each. (Progress is the finder's own, and results go to standard output.)
#pragma once

#include <iosfwd>
#include <string>

// Writes the message as one line: each line break of the dialog's texts
// becomes one blank (none where a blank already stands before it).
void TellMessage(std::ostream& err, const std::string& message);
