// A moment as UTC text, for the names and headings that outputs carry.
#pragma once

#include <ctime>
#include <string>

// `format` as strftime takes it; at most 63 characters of result.
std::string FormatUtc(std::time_t when, const char* format);
