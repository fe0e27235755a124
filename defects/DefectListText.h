// The text form of defect entries: one "x, y, width, height" line each.
#pragma once

#include <string>

#include "defects/DefectTable.h"

// "%d, %d, %d, %d\r\n" with the entry's stored values; no range checks.
std::string FormatDefectLine(const DefectEntry& entry);

// Every entry's line in ascending key order, concatenated, so the Read
// command can fill the edit box in one go.
std::string FormatDefectList(const DefectTable& table);
