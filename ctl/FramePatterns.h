// Frame arguments with wildcards, expanded by the program itself: cmd.exe
// hands `frames\dark-*.pgm` over as written (PowerShell and Unix shells
// expand it first). An argument that names an existing file or folder is
// kept as it is; one that names none and holds '*' (any characters) or '?'
// (one character) in its last part is replaced by the files of that folder
// whose names match, sorted by name. A pattern that matches nothing, or has
// a wildcard in a folder's name, is refused naming it.
#pragma once

#include <string>
#include <vector>

// False with a one-line `error` naming the option and the pattern refused.
bool ExpandFramePatterns(const std::string& option, std::vector<std::string>& paths, std::string& error);

// Whether a file name matches a pattern of '*' and '?', ignoring the case of
// ASCII letters, as names on Windows do.
bool NameMatches(const std::string& pattern, const std::string& name);
