/*
 * Answers register and memory access for one simulated camera. Reads rebuild a byte image from
 * table_ on each call, while writes collect in pending_ and are decoded into records only when a
 * transfer ends in the end marker. plantedCount_ overrides the count register until such a write
 * is accepted or ReplaceTable sets another value.
 */
#include "sim/model/SimCamera.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "defects/DefectTable.h"

namespace {

// Needs at least DEFECT_RECORD_BYTES bytes, or the pointer lands before the buffer; WriteMemory
// ensures this by calling IsValidTableTransfer first.
bool EndsWith(const std::uint8_t* bytes, std::uint32_t byteCount, const std::uint8_t (&marker)[DEFECT_RECORD_BYTES]) {
  return std::memcmp(bytes + byteCount - DEFECT_RECORD_BYTES, marker, DEFECT_RECORD_BYTES) == 0;
}

}  // namespace

bool IsValidTableTransfer(std::uint32_t address, std::uint32_t byteCount) {
  if (byteCount == 0 || byteCount > MEMORY_CHUNK_BYTES) return false;
  if (address % DEFECT_RECORD_BYTES != 0 || byteCount % DEFECT_RECORD_BYTES != 0) return false;
  // Must come before the subtraction below, which would wrap for an address under the base.
  if (address < DEFECT_TABLE_BASE) return false;
  const std::uint64_t end = static_cast<std::uint64_t>(address - DEFECT_TABLE_BASE) + byteCount;
  return end <= SIM_TABLE_REGION_BYTES;
}

void EncodeRecord(const DefectRecord& record, std::uint8_t* out) {
  const std::uint16_t fields[4] = {record.x, record.y, record.width, record.height};
  for (int i = 0; i < 4; ++i) {
    // High byte first: 258 is stored as 1, 2.
    out[2 * i] = static_cast<std::uint8_t>(fields[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(fields[i] & 0xFF);
  }
}

DefectRecord DecodeRecord(const std::uint8_t* in) {
  auto field = [in](int i) { return static_cast<std::uint16_t>((in[2 * i] << 8) | in[2 * i + 1]); };
  return DefectRecord{field(0), field(1), field(2), field(3)};
}

SimCamera::SimCamera(SimCameraSettings settings, std::vector<DefectRecord> table,
                     std::optional<std::uint32_t> plantedCount)
    : settings_(std::move(settings)), table_(std::move(table)), plantedCount_(plantedCount) {}

void SimCamera::ReplaceTable(std::vector<DefectRecord> table, std::optional<std::uint32_t> plantedCount) {
  table_ = std::move(table);
  plantedCount_ = plantedCount;
  // A pending image was copied from the old table, so finishing it could bring old records back.
  pending_.clear();
}

std::uint32_t SimCamera::ReadRegister(std::uint32_t address, std::uint32_t& value) const {
  switch (address) {
    case REG_SENSOR_WIDTH:
      value = settings_.width;
      return STATUS_OK;
    case REG_SENSOR_HEIGHT:
      value = settings_.height;
      return STATUS_OK;
    case REG_DEFECT_SUPPORT:
      value = settings_.support;
      return STATUS_OK;
    case REG_DEFECT_CAPACITY:
      value = settings_.capacity;
      return STATUS_OK;
    case REG_DEFECT_COUNT:
      value = plantedCount_ ? *plantedCount_ : static_cast<std::uint32_t>(table_.size());
      return STATUS_OK;
    default:
      return STATUS_INVALID_ARGUMENT;
  }
}

std::vector<std::uint8_t> SimCamera::Image() const {
  std::vector<std::uint8_t> image((table_.size() + 1) * DEFECT_RECORD_BYTES);
  for (std::size_t i = 0; i < table_.size(); ++i) EncodeRecord(table_[i], &image[i * DEFECT_RECORD_BYTES]);
  std::memcpy(&image[table_.size() * DEFECT_RECORD_BYTES], DEFECT_END_MARKER, DEFECT_RECORD_BYTES);
  return image;
}

// A write in progress stays invisible here, because the image is built from the committed table
// alone.
std::uint32_t SimCamera::ReadMemory(std::uint32_t address, std::uint32_t byteCount, std::uint8_t* out) const {
  if (!IsValidTableTransfer(address, byteCount)) return STATUS_INVALID_ARGUMENT;
  const std::vector<std::uint8_t> image = Image();
  const std::size_t offset = address - DEFECT_TABLE_BASE;
  for (std::uint32_t i = 0; i < byteCount; ++i) {
    const std::size_t at = offset + i;
    out[i] = at < image.size() ? image[at] : 0;
  }
  return STATUS_OK;
}

// Only the origin and the size are bounded, not their sum: with a width of 2048, x 2047 and width
// 10 pass.
bool SimCamera::RecordFits(const DefectRecord& record) const {
  return record.x < settings_.width && record.y < settings_.height && record.width >= 1 &&
         record.width <= settings_.width && record.height >= 1 && record.height <= settings_.height;
}

SimCamera::WriteResult SimCamera::WriteMemory(std::uint32_t address, std::uint32_t byteCount,
                                              const std::uint8_t* bytes) {
  if (!IsValidTableTransfer(address, byteCount)) return {STATUS_INVALID_ARGUMENT, false};
  const bool completes = EndsWith(bytes, byteCount, DEFECT_END_MARKER);
  if (!completes && !EndsWith(bytes, byteCount, DEFECT_MORE_MARKER)) {
    pending_.clear();
    return {STATUS_FORMAT_REFUSED, false};
  }

  if (pending_.empty()) {
    // Slots that no transfer overwrites keep their committed records. The copy relies on the table
    // holding at most SIM_MAX_TABLE_RECORDS records.
    pending_.assign(SIM_TABLE_REGION_BYTES, 0);
    const std::vector<std::uint8_t> image = Image();
    std::copy(image.begin(), image.end(), pending_.begin());
  }
  const std::size_t offset = address - DEFECT_TABLE_BASE;
  // The trailing marker is stored too, so the next transfer has to start on its slot, or the
  // marker is later decoded as a record.
  std::memcpy(&pending_[offset], bytes, byteCount);
  if (!completes) return {STATUS_OK, false};

  // The last slot is the end marker: 16 bytes at offset 528 end at 544, which is 68 slots and so
  // 67 records.
  const std::size_t recordCount = (offset + byteCount) / DEFECT_RECORD_BYTES - 1;
  std::vector<DefectRecord> records;
  records.reserve(recordCount);
  std::uint64_t cost = 0;
  bool fits = true;
  for (std::size_t i = 0; i < recordCount && fits; ++i) {
    const DefectRecord record = DecodeRecord(&pending_[i * DEFECT_RECORD_BYTES]);
    fits = RecordFits(record);
    cost += CapacityCost(record.width, record.height);
    records.push_back(record);
  }
  // Cleared before the verdict, so a refused table leaves nothing behind for the next write.
  pending_.clear();
  // Costs count in quarters of a capacity unit: capacity 256 allows 1024, which is 256 records of
  // cost 4 or 128 of cost 8.
  if (!fits || cost > 4ull * settings_.capacity) return {STATUS_FORMAT_REFUSED, false};

  table_ = std::move(records);
  plantedCount_.reset();
  return {STATUS_OK, true};
}
