// A camera's table in a file of its own beside the description, so that a
// write rewrites that camera's table and nothing else. The text: one record
// a line, "x, y, width, height" (0 to 65535 each), in the camera's order;
// '#' starts a comment line; blank lines do not matter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/SimCamera.h"
#include "sim/model/SimDescription.h"

// "x, y, width, height"; false and the fault when a field is missing or bad.
bool ParseDefectRecord(const std::string& text, DefectRecord& record, std::string& fault);

// At most kSimMaxTableRecords records; false and the first fault otherwise.
bool ParseTableText(const std::string& text, std::vector<DefectRecord>& records, SimParseError& error);
std::string FormatTableText(std::uint32_t cameraId, const std::vector<DefectRecord>& records);

// The name the library gives a camera's table file when it first saves it:
// "cameras.table-3.txt" for camera 3 of "cameras.txt".
std::string DefaultTableFileName(const std::string& descriptionPath, std::uint32_t cameraId);
// That name, or with "-2", "-3", ... before ".txt" while another camera of
// the description already names it.
std::string FreeTableFileName(const std::string& descriptionPath, std::uint32_t cameraId,
                              const SimDescription& description);
// A table file the description names, in the description's folder.
std::string TableFilePath(const std::string& descriptionPath, const std::string& tableFile);
