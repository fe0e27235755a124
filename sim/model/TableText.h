// A camera's table as text: one record a line, "x, y, width, height"
// (0 to 65535 each), in the camera's order; '#' starts a comment line; blank
// lines do not matter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/SimCamera.h"
#include "sim/model/SimParseError.h"

// "x, y, width, height"; false and the fault when a field is missing or bad.
bool ParseDefectRecord(const std::string& text, DefectRecord& record, std::string& fault);

// At most SIM_MAX_TABLE_RECORDS records; false and the first fault otherwise.
bool ParseTableText(const std::string& text, std::vector<DefectRecord>& records, SimParseError& error);
std::string FormatTableText(std::uint32_t cameraId, const std::vector<DefectRecord>& records);
