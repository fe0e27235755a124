// How norrithctl reads a text it is given: a file by its path, or standard
// input for "-".
#pragma once

#include <iosfwd>
#include <string>

constexpr char STANDARD_INPUT_PATH[] = "-";

// How messages name the input: the path, or "<stdin>" for "-".
std::string InputName(const std::string& path);

// The whole text. False after telling on `err` that it cannot be read.
bool ReadInputText(const std::string& path, std::istream& in, std::ostream& err, std::string& text);
