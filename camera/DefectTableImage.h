// The defect table image in camera memory: 8-byte big-endian records from
// DEFECT_TABLE_BASE on, read in 536-byte transfers and written in groups of
// 66 records that each end in a marker. The caller opens and closes the camera.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/CameraLibrary.h"
#include "defects/DefectTable.h"

// Largest REG_DEFECT_COUNT that is read at all (see DefectTableImage.cpp).
constexpr std::uint32_t MAX_DEFECT_IMAGE_RECORDS = 1u << 20;

// Empties the table, then fills it from the camera's image. False, with the
// table empty, when a read fails or the count is beyond any real table.
bool ReadDefectTable(const CameraLibrary& library, CameraHandle handle, DefectTable& table);

// Writes the table in its key order. 0, or the first failing status unchanged.
std::uint32_t WriteDefectTable(const CameraLibrary& library, CameraHandle handle, const DefectTable& table);

// Writes the end marker alone at the base. True when that write succeeded.
bool EraseDefectTable(const CameraLibrary& library, CameraHandle handle);

// The table's records in key order, each field's low 16 bits big-endian; no marker.
std::vector<std::uint8_t> EncodeDefectImage(const DefectTable& table);

// Stores the records of an image in image order, so a later record at a
// position replaces an earlier one. A trailing partial record is ignored;
// the table is not emptied first.
void DecodeDefectImage(const std::uint8_t* bytes, std::size_t size, DefectTable& table);
