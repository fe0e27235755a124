// One simulated camera: its registers and the defect table in its memory.
//
// Rules of the camera model:
// - Registers: REG_SENSOR_WIDTH, REG_SENSOR_HEIGHT, REG_DEFECT_SUPPORT,
//   REG_DEFECT_CAPACITY and REG_DEFECT_COUNT read as set; any other address
//   is refused with status 2.
// - Memory: only the table region, SIM_TABLE_REGION_BYTES from
//   DEFECT_TABLE_BASE (SIM_MAX_TABLE_RECORDS records and one marker). A
//   transfer of 0 or more than 536 bytes, whose address or size is not a
//   multiple of 8, or that reaches outside the region, is refused with
//   status 2 and changes nothing.
// - Reads return the committed table's image: its records (big-endian x, y,
//   width, height), then the end marker, then zero bytes.
// - A write lays its bytes into a pending image at its address; with no
//   write in progress the pending image starts as a copy of the committed
//   image. The transfer's last 8 bytes decide: the "more" marker keeps the
//   table pending; the end marker completes it; anything else refuses the
//   write with status 4.
// - On completion every 8-byte slot before the end marker is a record and
//   is checked: x < width register, y < height register,
//   1 <= width <= width register, 1 <= height <= height register, and the
//   sum of their capacity costs (4, 6, 8) at most 4 x the capacity register.
//   All pass: they become the table and REG_DEFECT_COUNT reads their number.
//   Any fails: status 4.
// - A refused or abandoned write drops the pending image: the previous table
//   stays whole until a write completes and passes. The end marker alone at
//   the base erases the table (count 0).
// - Writes are never partly applied: the table changes only on completion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraAbi.h"

constexpr std::uint32_t SIM_MAX_TABLE_RECORDS = 8192;
constexpr std::uint32_t SIM_TABLE_REGION_BYTES = (SIM_MAX_TABLE_RECORDS + 1) * DEFECT_RECORD_BYTES;

struct DefectRecord {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  friend bool operator==(const DefectRecord& a, const DefectRecord& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  }
  friend bool operator!=(const DefectRecord& a, const DefectRecord& b) { return !(a == b); }
};

struct SimCameraSettings {
  std::uint32_t id = 1;
  std::string label = "Brimlet BX-2048";  // at most 64 bytes; 64 means no NUL in the record
  std::uint32_t width = 2048;
  std::uint32_t height = 1536;
  std::uint32_t support = DEFECT_SUPPORT_MASKING;
  std::uint32_t capacity = 256;
  bool locked = false;  // held by another program

  friend bool operator==(const SimCameraSettings& a, const SimCameraSettings& b) {
    return a.id == b.id && a.label == b.label && a.width == b.width && a.height == b.height && a.support == b.support &&
           a.capacity == b.capacity && a.locked == b.locked;
  }
  friend bool operator!=(const SimCameraSettings& a, const SimCameraSettings& b) { return !(a == b); }
};

class SimCamera {
 public:
  // plantedCount, when given, is what REG_DEFECT_COUNT reads until a write completes.
  SimCamera(SimCameraSettings settings, std::vector<DefectRecord> table,
            std::optional<std::uint32_t> plantedCount = std::nullopt);

  const SimCameraSettings& Settings() const { return settings_; }
  void SetSettings(const SimCameraSettings& settings) { settings_ = settings; }

  const std::vector<DefectRecord>& Table() const { return table_; }
  std::optional<std::uint32_t> PlantedCount() const { return plantedCount_; }
  // Takes a table from outside (the description file); drops any pending write.
  void ReplaceTable(std::vector<DefectRecord> table, std::optional<std::uint32_t> plantedCount);

  std::uint32_t ReadRegister(std::uint32_t address, std::uint32_t& value) const;
  std::uint32_t ReadMemory(std::uint32_t address, std::uint32_t byteCount, std::uint8_t* out) const;

  struct WriteResult {
    std::uint32_t status = STATUS_OK;
    bool committed = false;  // a new table (or an erase) was taken
  };
  WriteResult WriteMemory(std::uint32_t address, std::uint32_t byteCount, const std::uint8_t* bytes);

  bool WritePending() const { return !pending_.empty(); }
  void AbandonWrite() { pending_.clear(); }

  // The committed image: records then the end marker.
  std::vector<std::uint8_t> Image() const;

 private:
  bool RecordFits(const DefectRecord& record) const;

  SimCameraSettings settings_;
  std::vector<DefectRecord> table_;
  std::optional<std::uint32_t> plantedCount_;
  std::vector<std::uint8_t> pending_;  // empty while no write is in progress
};

// True when a transfer of byteCount bytes at address lies within the table
// region, is 8-byte aligned in address and size, and is 1 to 536 bytes long.
bool IsValidTableTransfer(std::uint32_t address, std::uint32_t byteCount);

// Big-endian record encoding of the table image.
void EncodeRecord(const DefectRecord& record, std::uint8_t* out);
DefectRecord DecodeRecord(const std::uint8_t* in);
