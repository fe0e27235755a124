// Binary PGM (P5): a header of white-space separated "P5 width height maxval"
// (comments from '#' to the end of a line may stand between them), one white
// space character, then the samples row by row: one byte each for a maxval
// below 256, else two bytes, most significant first.
#pragma once

#include <istream>
#include <memory>
#include <string>

#include "finder/frames/FrameReader.h"

// Reads the header from the stream (positioned at its start, and seekable).
// Null, with error saying what is wrong, for a malformed header or when the
// bytes after it are not exactly the header's width x height samples. Rows
// are then checked as read: a sample above maxval, or data ending early (a
// file cut while read), are faults.
std::unique_ptr<FrameReader> OpenPgmStream(std::unique_ptr<std::istream> in, std::string& error);
