// The exposure time a TIFF states for each of its pages: the standard
// ExposureTime tag (33434, one RATIONAL, in seconds), in the page's EXIF
// directory (which tag 34665 points to) or in the page's own directory.
// Only the directories are read, never the pixels, so this is portable.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

constexpr std::uint16_t TIFF_EXPOSURE_TIME_TAG = 33434;
constexpr std::uint16_t TIFF_EXIF_DIRECTORY_TAG = 34665;

// Whether the first bytes are a TIFF's ("II*\0" or "MM\0*").
bool IsTiffSignature(const unsigned char* head, std::size_t size);

// Reads every page's directory from `in`, a file of `size` bytes, and puts
// each page's exposure in seconds in `pages` (none for a page that states
// none). False, with error naming the page and the fault (not the file),
// for a file that is not a TIFF, an offset or count beyond the file, a
// directory chain that loops, or an exposure tag that is not one rational
// with a denominator, or that states a time of 0 or beyond a day, or two
// different times for one page.
bool ReadTiffExposureTimes(std::istream& in, std::uint64_t size, std::vector<std::optional<double>>& pages,
                           std::string& error);
