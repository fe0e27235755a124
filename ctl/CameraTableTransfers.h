// The table's transfers to and from a chosen camera, with their read-back
// checks. Each opens the camera with the access the dialog uses for that
// transfer and closes it before it returns; each tells its failure on `err`
// and returns the exit status.
#pragma once

#include <iosfwd>
#include <string>

#include "ctl/CameraChoice.h"
#include "defects/DefectTable.h"

// ReadCameraTable, telling a failure on `err`.
int ReadTableOrTell(const CameraLibrary& library, const ChosenCamera& camera, std::ostream& err, DefectTable& table);

// Writes the table with AccessControl in the transfers of Overwrite, without
// a question; then, when `verify`, reads it back with AccessObserve and
// compares it entry by entry. An empty table writes nothing and says so.
int WriteTableVerified(const CameraLibrary& library, const ChosenCamera& camera, const DefectTable& table, bool verify,
                       std::ostream& err);

// Empties the camera's table with AccessControl; then, when `verify`, checks
// with AccessObserve that REG_DEFECT_COUNT reads 0.
int EraseTableVerified(const CameraLibrary& library, const ChosenCamera& camera, bool verify, std::ostream& err);

// The first entry, in key order, where `written` and `readBack` differ, told
// as a sentence; "" when they hold the same entries.
std::string FirstTableDifference(const DefectTable& written, const DefectTable& readBack);
