// A JSON string from 8-bit text, for every program's --json output.
#pragma once

#include <string>

// How bytes above 127 are taken: as Latin-1 characters (a camera's label),
// escaped so the JSON is plain ASCII, or as UTF-8 (paths and messages),
// passed through as they are.
enum class JsonBytes { Latin1, Utf8 };

// The text quoted, with quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text, JsonBytes bytes);
