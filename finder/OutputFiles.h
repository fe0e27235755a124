// Output files written whole or not at all: each goes to a temporary file
// beside it first, and only when every one is complete do they replace the
// targets.
#pragma once

#include <string>
#include <utility>
#include <vector>

// (path, content) pairs. False with error naming the file and the fault;
// then no target has been touched (unless the final renames fail midway).
bool WriteOutputFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& error);
