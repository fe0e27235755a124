#include "camera/DefectTableImage.h"

#include <algorithm>
#include <array>

namespace {

// A write transfer: up to 66 records and the marker that ends it.
constexpr std::size_t WRITE_GROUP_BYTES = MEMORY_CHUNK_BYTES - DEFECT_RECORD_BYTES;  // 528

// Count bound. A camera's table is sized in thousands of entries, while the
// register is a free 32-bit value: 2^32 records would ask for a 32 GiB buffer
// and overflow 8 * N in 32 bits. 2^20 records (an 8 MiB image, 15,650 read
// transfers) is far beyond any table a camera keeps, always affordable to
// hold, and keeps every address below 0x19300 + 8 MiB.
static_assert(std::uint64_t{MAX_DEFECT_IMAGE_RECORDS} * DEFECT_RECORD_BYTES + DEFECT_TABLE_BASE < (1ull << 32),
              "every image address fits in 32 bits");

void PutBigEndian16(std::uint8_t* out, std::int32_t value) {
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  out[0] = static_cast<std::uint8_t>((bits >> 8) & 0xFFu);
  out[1] = static_cast<std::uint8_t>(bits & 0xFFu);
}

std::int32_t GetBigEndian16(const std::uint8_t* in) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(in[0]) << 8) | in[1]);
}

}  // namespace

std::vector<std::uint8_t> EncodeDefectImage(const DefectTable& table) {
  std::vector<std::uint8_t> image(table.Count() * DEFECT_RECORD_BYTES);
  std::uint8_t* out = image.data();
  for (const auto& keyed : table) {
    const DefectEntry& entry = keyed.second;
    PutBigEndian16(out + 0, entry.x);
    PutBigEndian16(out + 2, entry.y);
    PutBigEndian16(out + 4, entry.width);
    PutBigEndian16(out + 6, entry.height);
    out += DEFECT_RECORD_BYTES;
  }
  return image;
}

void DecodeDefectImage(const std::uint8_t* bytes, std::size_t size, DefectTable& table) {
  const std::size_t records = size / DEFECT_RECORD_BYTES;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* in = bytes + i * DEFECT_RECORD_BYTES;
    table.Store(
        DefectEntry{GetBigEndian16(in + 0), GetBigEndian16(in + 2), GetBigEndian16(in + 4), GetBigEndian16(in + 6)});
  }
}

bool ReadDefectTable(const CameraLibrary& library, CameraHandle handle, DefectTable& table) {
  table.Clear();
  std::uint32_t count = 0;
  if (library.ReadRegister(handle, REG_DEFECT_COUNT, count) != STATUS_OK) return false;
  if (count == 0) return true;
  if (count > MAX_DEFECT_IMAGE_RECORDS) return false;

  // Transfers are appended to one buffer; nothing is stored until all succeeded.
  const std::uint32_t imageBytes = count * DEFECT_RECORD_BYTES;
  std::vector<std::uint8_t> image(imageBytes);
  for (std::uint32_t offset = 0; offset < imageBytes; offset += MEMORY_CHUNK_BYTES) {
    const std::uint32_t size = std::min(MEMORY_CHUNK_BYTES, imageBytes - offset);
    if (library.ReadMemory(handle, DEFECT_TABLE_BASE + offset, size, image.data() + offset) != STATUS_OK) {
      return false;
    }
  }
  DecodeDefectImage(image.data(), image.size(), table);
  return true;
}

std::uint32_t WriteDefectTable(const CameraLibrary& library, CameraHandle handle, const DefectTable& table) {
  if (table.Empty()) return STATUS_OK;
  const std::vector<std::uint8_t> image = EncodeDefectImage(table);
  // Camera addresses are 32-bit; no table the parser or a camera yields comes near this.
  if (std::uint64_t{DEFECT_TABLE_BASE} + image.size() + DEFECT_RECORD_BYTES > (1ull << 32)) {
    return STATUS_INVALID_ARGUMENT;
  }

  // Every group but the last is full and ends in the "more" marker, which the
  // next group's first record overwrites; the last holds 1 to 66 records.
  std::array<std::uint8_t, MEMORY_CHUNK_BYTES> transfer{};
  std::size_t offset = 0;
  for (;;) {
    const std::size_t groupBytes = std::min(WRITE_GROUP_BYTES, image.size() - offset);
    const bool last = offset + groupBytes == image.size();
    std::copy_n(image.data() + offset, groupBytes, transfer.data());
    std::copy_n(last ? DEFECT_END_MARKER : DEFECT_MORE_MARKER, DEFECT_RECORD_BYTES, transfer.data() + groupBytes);
    const std::uint32_t status =
        library.WriteMemory(handle, static_cast<std::uint32_t>(DEFECT_TABLE_BASE + offset),
                            static_cast<std::uint32_t>(groupBytes + DEFECT_RECORD_BYTES), transfer.data());
    if (status != STATUS_OK || last) return status;
    offset += groupBytes;
  }
}

bool EraseDefectTable(const CameraLibrary& library, CameraHandle handle) {
  return library.WriteMemory(handle, DEFECT_TABLE_BASE, DEFECT_RECORD_BYTES, DEFECT_END_MARKER) == STATUS_OK;
}
