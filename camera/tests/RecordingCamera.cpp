/*
 * Stands in for the camera library by keeping registers and memory in maps and logging each
 * register or memory transfer. Each of the three transfer functions passes its call to Record,
 * which decides whether it fails, and changes camera memory or the caller's data buffer only on
 * success. All of them work on one static camera that Reset puts back to its defaults, so a test
 * resets first and then sets up registers, memory and failures.
 */
#include "RecordingCamera.h"

#include <cstring>

namespace {

RecordingCamera* g_camera = nullptr;

// Logs the call; returns the failure status when this is the call to fail.
std::uint32_t Record(RecordedCall call) {
  RecordingCamera& camera = RecordingCamera::Instance();
  // The log's size before the push is this call's 0-based index. The failing call is logged too,
  // so a log of k + 1 calls means that nothing followed failure k.
  const bool fail = camera.calls.size() == camera.failCall;
  camera.calls.push_back(std::move(call));
  return fail ? camera.failStatus : STATUS_OK;
}

// These answer with a failure and are not logged, so they do not shift the index of the call to
// fail.
std::uint32_t TAVLIN_CALL Unused() { return STATUS_FAILURE; }
std::uint32_t TAVLIN_CALL UnusedAdd(CameraEventCallback, std::uint32_t, void*) { return STATUS_FAILURE; }
std::uint32_t TAVLIN_CALL UnusedRemove(CameraEventCallback, std::uint32_t) { return STATUS_FAILURE; }
std::uint32_t TAVLIN_CALL UnusedList(void*, std::uint32_t, std::uint32_t*, std::uint32_t) { return STATUS_FAILURE; }
std::uint32_t TAVLIN_CALL UnusedOpen(std::uint32_t, std::uint32_t, CameraHandle*) { return STATUS_FAILURE; }
std::uint32_t TAVLIN_CALL UnusedClose(CameraHandle) { return STATUS_FAILURE; }

std::uint32_t TAVLIN_CALL FakeReadRegisters(CameraHandle, std::uint32_t count, const std::uint32_t* addresses,
                                            std::uint32_t* values, std::uint32_t* completed) {
  const std::uint32_t status = Record({RecordedCall::READ_REGISTERS, count ? addresses[0] : 0, count, {}});
  if (status != STATUS_OK) return status;
  // A register that the test did not set reads as 0, and the lookup adds it to the map.
  for (std::uint32_t i = 0; i < count; ++i) values[i] = RecordingCamera::Instance().registers[addresses[i]];
  if (completed != nullptr) *completed = count;
  return STATUS_OK;
}

std::uint32_t TAVLIN_CALL FakeReadMemory(CameraHandle, std::uint32_t address, std::uint32_t byteCount, void* buffer) {
  std::vector<std::uint8_t> served = RecordingCamera::Instance().MemoryAt(address, byteCount);
  // The bytes are logged even when the call fails, but the buffer is then left untouched.
  const std::uint32_t status = Record({RecordedCall::READ_MEMORY, address, byteCount, served});
  if (status == STATUS_OK) std::memcpy(buffer, served.data(), served.size());
  return status;
}

std::uint32_t TAVLIN_CALL FakeWriteMemory(CameraHandle, std::uint32_t address, std::uint32_t byteCount,
                                          const void* bytes, std::uint32_t* written) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  std::vector<std::uint8_t> copy(first, first + byteCount);
  const std::uint32_t status = Record({RecordedCall::WRITE_MEMORY, address, byteCount, copy});
  // A failed write leaves memory as it was; the log still holds what was sent.
  if (status == STATUS_OK) RecordingCamera::Instance().PutMemory(address, copy);
  if (written != nullptr) *written = status == STATUS_OK ? byteCount : 0;
  return status;
}

}  // namespace

RecordingCamera& RecordingCamera::Instance() {
  if (g_camera == nullptr) Reset();
  return *g_camera;
}

void RecordingCamera::Reset() {
  static RecordingCamera camera;
  // The object is assigned in place, so references from Instance stay valid across a reset and see
  // the fresh state.
  camera = RecordingCamera{};
  g_camera = &camera;
}

CameraLibraryExports RecordingCamera::Exports() {
  CameraLibraryExports exports;
  exports.Startup = Unused;
  exports.Shutdown = Unused;
  exports.AddCameraEventCallback = UnusedAdd;
  exports.RemoveCameraEventCallback = UnusedRemove;
  exports.ListCameras = UnusedList;
  exports.OpenCamera = UnusedOpen;
  exports.CloseCamera = UnusedClose;
  exports.ReadRegisters = FakeReadRegisters;
  exports.ReadMemory = FakeReadMemory;
  exports.WriteMemory = FakeWriteMemory;
  return exports;
}

void RecordingCamera::PutMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  // Addresses wrap at 32 bits, and bytes already held at an address are overwritten.
  for (std::size_t i = 0; i < bytes.size(); ++i) memory[static_cast<std::uint32_t>(address + i)] = bytes[i];
}

std::vector<std::uint8_t> RecordingCamera::MemoryAt(std::uint32_t address, std::size_t size) const {
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i = 0; i < size; ++i) {
    // Uses find so that reading adds no entries; a test can then take an empty map as proof that
    // nothing was written.
    const auto it = memory.find(static_cast<std::uint32_t>(address + i));
    if (it != memory.end()) bytes[i] = it->second;
  }
  return bytes;
}
