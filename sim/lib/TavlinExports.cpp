// The exports: each logs its call and passes it on to the one SimLibrary.
#include "sim/lib/TavlinExports.h"

#include "sim/lib/CallLog.h"
#include "sim/lib/SimLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

std::uint64_t HandleNumber(CameraHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Transfers are logged with their bytes only when the size is one the library accepts.
bool LoggableTransfer(const void* bytes, std::uint32_t byteCount) {
  return bytes && byteCount > 0 && byteCount <= MEMORY_CHUNK_BYTES;
}

}  // namespace

extern "C" {

std::uint32_t TAVLIN_CALL Startup() {
#if defined(_WIN32)
  // Keep the DLL mapped for good: the event thread must never outlive its code.
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&Startup), &self);
#endif
  const std::uint32_t status = SimLibrary::Instance().Startup();
  LogLine("Startup").Status(status).Write();
  return status;
}

std::uint32_t TAVLIN_CALL Shutdown() {
  const std::uint32_t status = SimLibrary::Instance().Shutdown();
  LogLine("Shutdown").Status(status).Write();
  return status;
}

std::uint32_t TAVLIN_CALL AddCameraEventCallback(CameraEventCallback callback, std::uint32_t eventKind, void* context) {
  const std::uint32_t status = SimLibrary::Instance().AddCallback(callback, eventKind, context);
  LogLine("AddCameraEventCallback").Dec("kind", eventKind).Status(status).Write();
  return status;
}

std::uint32_t TAVLIN_CALL RemoveCameraEventCallback(CameraEventCallback callback, std::uint32_t eventKind) {
  const std::uint32_t status = SimLibrary::Instance().RemoveCallback(callback, eventKind);
  LogLine("RemoveCameraEventCallback").Dec("kind", eventKind).Status(status).Write();
  return status;
}

std::uint32_t TAVLIN_CALL ListCameras(void* records, std::uint32_t capacity, std::uint32_t* count,
                                      std::uint32_t recordSize) {
  const std::uint32_t status = SimLibrary::Instance().ListCameras(records, capacity, count, recordSize);
  LogLine line("ListCameras");
  line.Dec("capacity", capacity).Dec("recordSize", recordSize).Status(status);
  if (count) line.Dec("count", *count);
  line.Write();
  return status;
}

std::uint32_t TAVLIN_CALL OpenCamera(std::uint32_t cameraId, std::uint32_t accessMode, CameraHandle* handle) {
  const std::uint32_t status = SimLibrary::Instance().OpenCamera(cameraId, accessMode, handle);
  LogLine line("OpenCamera");
  line.Dec("id", cameraId).Dec("mode", accessMode).Status(status);
  if (status == STATUS_OK) line.Dec("handle", HandleNumber(*handle));
  line.Write();
  return status;
}

std::uint32_t TAVLIN_CALL CloseCamera(CameraHandle handle) {
  const std::uint32_t status = SimLibrary::Instance().CloseCamera(handle);
  LogLine("CloseCamera").Dec("handle", HandleNumber(handle)).Status(status).Write();
  return status;
}

std::uint32_t TAVLIN_CALL ReadRegisters(CameraHandle handle, std::uint32_t count, const std::uint32_t* addresses,
                                        std::uint32_t* values, std::uint32_t* completed) {
  std::uint32_t done = 0;
  const std::uint32_t status = SimLibrary::Instance().ReadRegisters(handle, count, addresses, values, &done);
  if (completed) *completed = done;
  LogLine line("ReadRegisters");
  line.Dec("handle", HandleNumber(handle)).Dec("count", count);
  if (addresses && count > 0 && count <= 64) line.HexList("addr", addresses, count);
  line.Status(status);
  if (done > 0) line.HexList("values", values, done);
  line.Write();
  return status;
}

std::uint32_t TAVLIN_CALL ReadMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                     void* buffer) {
  const std::uint32_t status = SimLibrary::Instance().ReadMemory(handle, address, byteCount, buffer);
  LogLine line("ReadMemory");
  line.Dec("handle", HandleNumber(handle)).Hex("addr", address).Dec("bytes", byteCount).Status(status);
  if (status == STATUS_OK) line.Bytes("data", buffer, byteCount);
  line.Write();
  return status;
}

std::uint32_t TAVLIN_CALL WriteMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                      const void* bytes, std::uint32_t* written) {
  const std::uint32_t status = SimLibrary::Instance().WriteMemory(handle, address, byteCount, bytes, written);
  LogLine line("WriteMemory");
  line.Dec("handle", HandleNumber(handle)).Hex("addr", address).Dec("bytes", byteCount);
  if (LoggableTransfer(bytes, byteCount)) line.Bytes("data", bytes, byteCount);
  line.Status(status);
  if (written) line.Dec("written", *written);
  line.Write();
  return status;
}

}  // extern "C"
