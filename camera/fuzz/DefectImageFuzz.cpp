// Fuzzes reading a defect table image through a camera library that serves
// the fuzz bytes as the count register and camera memory, then writes the
// table back and checks the image the camera would hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "camera/DefectTableImage.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// State shared with the static library functions below through g_camera, because the exports carry
// no context pointer. It is rebuilt for every input, so nothing carries over from one run to the
// next.
struct FuzzCamera {
  std::uint32_t count = 0;
  const std::uint8_t* memory = nullptr;  // from DEFECT_TABLE_BASE
  std::size_t memorySize = 0;
  std::size_t failCall = SIZE_MAX;
  std::size_t calls = 0;
  std::uint32_t nextAddress = DEFECT_TABLE_BASE;  // transfers go in ascending order, back to back
  std::vector<std::uint8_t> written;              // camera memory from DEFECT_TABLE_BASE after writes
};

FuzzCamera* g_camera = nullptr;

// Numbers calls from 0 in the order made: call 0 is the count register, call k the k-th memory
// transfer. Writes never come through here, so they cannot be the failing call.
bool FailThisCall() { return g_camera->calls++ == g_camera->failCall; }

std::uint32_t TAVLIN_CALL Unused() { return STATUS_FAILURE; }

std::uint32_t TAVLIN_CALL FuzzReadRegisters(CameraHandle, std::uint32_t count, const std::uint32_t* addresses,
                                            std::uint32_t* values, std::uint32_t*) {
  Check(count == 1 && addresses[0] == REG_DEFECT_COUNT, "only the count register is read");
  if (FailThisCall()) return STATUS_NO_CAMERA;
  values[0] = g_camera->count;
  return STATUS_OK;
}

std::uint32_t TAVLIN_CALL FuzzReadMemory(CameraHandle, std::uint32_t address, std::uint32_t byteCount, void* buffer) {
  Check(byteCount >= 1 && byteCount <= MEMORY_CHUNK_BYTES, "read size within a transfer");
  Check(address == g_camera->nextAddress, "reads back to back from the base");
  // The address moves on even when the transfer then fails, so trying the same chunk again would
  // break the back-to-back check.
  g_camera->nextAddress += byteCount;
  if (FailThisCall()) return STATUS_TIMED_OUT;
  const std::size_t offset = address - DEFECT_TABLE_BASE;
  if (offset + byteCount > g_camera->memorySize) return STATUS_FAILURE;  // past the memory the input holds
  std::memcpy(buffer, g_camera->memory + offset, byteCount);
  return STATUS_OK;
}

std::uint32_t TAVLIN_CALL FuzzWriteMemory(CameraHandle, std::uint32_t address, std::uint32_t byteCount,
                                          const void* bytes, std::uint32_t*) {
  // The smallest group is one 8-byte record and its 8-byte marker.
  Check(byteCount >= 16 && byteCount <= MEMORY_CHUNK_BYTES && byteCount % 8 == 0, "write size of a group");
  const std::size_t offset = address - DEFECT_TABLE_BASE;
  // The first write has to start at the base, and each later one 8 bytes before the end of what is
  // held, on the previous marker. After a full group of 66 records 536 bytes are held, so the next
  // group starts at offset 528.
  Check(offset == g_camera->written.size() - (g_camera->written.empty() ? 0 : 8), "groups overlap by the marker");
  // Drops the old marker, so the new group's first record takes its place.
  g_camera->written.resize(offset);
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  g_camera->written.insert(g_camera->written.end(), first, first + byteCount);
  return STATUS_OK;
}

CameraLibraryExports FuzzExports() {
  CameraLibraryExports exports;
  exports.Startup = Unused;
  exports.Shutdown = Unused;
  exports.ReadRegisters = FuzzReadRegisters;
  exports.ReadMemory = FuzzReadMemory;
  exports.WriteMemory = FuzzWriteMemory;
  return exports;
}

}  // namespace

// Input: count (4 bytes, little-endian), index of the call to fail (1 byte,
// 255: none), then the camera memory from the base.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  FuzzCamera camera;
  camera.count = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                 std::uint32_t{data[3]} << 24;
  // Any other value is the index itself; 255 leaves SIZE_MAX, which the call counter never
  // reaches.
  if (data[4] != 255) camera.failCall = data[4];
  camera.memory = data + 5;
  camera.memorySize = size - 5;
  g_camera = &camera;
  const CameraLibrary library(FuzzExports());

  DefectTable table;
  // An entry from before the read shows that a failed read clears the table, and that a good one
  // replaces its content instead of adding to it.
  table.Store({1, 2, 3, 4});
  const bool read = ReadDefectTable(library, nullptr, table);

  // Worked out in 64 bits, since a 32-bit product could wrap and make a huge count look readable.
  const std::uint64_t imageBytes = std::uint64_t{camera.count} * DEFECT_RECORD_BYTES;
  // Rounded up for a last, partly filled transfer: 68 records are 544 bytes and take two.
  const std::uint64_t transfers = (imageBytes + MEMORY_CHUNK_BYTES - 1) / MEMORY_CHUNK_BYTES;
  // Calls 0 to `transfers` are made, so the failing index must lie beyond them. With 68 records,
  // calls 0, 1 and 2 happen and an index of 3 does no harm.
  const bool readable =
      camera.count <= MAX_DEFECT_IMAGE_RECORDS && imageBytes <= camera.memorySize && camera.failCall > transfers;
  Check(read == readable, "read succeeds exactly when every transfer can");
  if (!read) {
    Check(table.Empty(), "failed read leaves the table empty");
    return 0;
  }
  Check(camera.nextAddress == DEFECT_TABLE_BASE + imageBytes, "the whole image and nothing more is read");

  // Reference: the last record at each position wins.
  std::map<DefectKey, DefectEntry> expected;
  for (std::size_t i = 0; i < camera.count; ++i) {
    const std::uint8_t* r = camera.memory + 8 * i;
    const DefectEntry e{r[0] << 8 | r[1], r[2] << 8 | r[3], r[4] << 8 | r[5], r[6] << 8 | r[7]};
    expected[MakeDefectKey(e.x, e.y)] = e;
  }
  Check(table.Count() == expected.size(), "one entry per position");
  // The counts are equal by now, so `want` cannot run past the end, and the walk also compares the
  // table's order with the map's.
  auto want = expected.begin();
  for (const auto& keyed : table) {
    Check(keyed.first == want->first && keyed.second == want->second, "entries as in the image, last wins");
    ++want;
  }

  // Writing the table back leaves its image and the end marker in memory.
  Check(WriteDefectTable(library, nullptr, table) == STATUS_OK, "write succeeds");
  std::vector<std::uint8_t> image = EncodeDefectImage(table);
  image.insert(image.end(), DEFECT_END_MARKER, DEFECT_END_MARKER + DEFECT_RECORD_BYTES);
  // An empty table is written with no call at all, so not even the end marker reaches memory.
  Check(table.Empty() ? camera.written.empty() : camera.written == image, "written image");
  DefectTable decoded;
  // The marker is left out of the size, as decoding would take it for one more record.
  DecodeDefectImage(image.data(), image.size() - DEFECT_RECORD_BYTES, decoded);
  Check(decoded.Count() == table.Count() && EncodeDefectImage(decoded) == EncodeDefectImage(table), "decode of encode");
  return 0;
}
