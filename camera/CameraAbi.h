// The binary interface of the camera access library Tavlin.dll: types,
// statuses, records, registers and memory layout that cross it. Shared by
// Norrith and the simulated library, so both are checked against one map.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define TAVLIN_CALL __stdcall
#else
#define TAVLIN_CALL
#endif

using CameraHandle = void*;
using CameraEventCallback = void(TAVLIN_CALL*)(void* context, std::uint32_t eventKind, std::uint32_t cameraId,
                                               void* reserved);

// Statuses. Norrith tells only success and a refused format apart.
constexpr std::uint32_t STATUS_OK = 0;
constexpr std::uint32_t STATUS_FAILURE = 1;
constexpr std::uint32_t STATUS_INVALID_ARGUMENT = 2;
constexpr std::uint32_t STATUS_NO_CAMERA = 3;
constexpr std::uint32_t STATUS_FORMAT_REFUSED = 4;
constexpr std::uint32_t STATUS_ACCESS_DENIED = 5;
constexpr std::uint32_t STATUS_TIMED_OUT = 6;
constexpr std::uint32_t STATUS_NOT_STARTED = 7;

// Access modes.
constexpr std::uint32_t AccessObserve = 2;
constexpr std::uint32_t AccessControl = 4;

// Link event kinds; Norrith handles both alike.
constexpr std::uint32_t CAMERA_EVENT_REACHABLE = 1;
constexpr std::uint32_t CAMERA_EVENT_LEFT = 2;

constexpr std::uint32_t CAMERA_LABEL_BYTES = 64;

struct CameraInfoRecord {
  std::uint8_t opaque0[4];
  std::uint32_t cameraId;  // never 0 for a real camera
  std::uint8_t opaque1[96];
  char label[CAMERA_LABEL_BYTES];  // NUL-terminated only when shorter than 64 bytes
  std::uint32_t accessBits;        // AccessControl bit clear: another program holds it
  std::uint8_t opaque2[8];
};

constexpr std::uint32_t CAMERA_INFO_RECORD_SIZE = 180;
static_assert(sizeof(CameraInfoRecord) == CAMERA_INFO_RECORD_SIZE, "record size is fixed");
static_assert(offsetof(CameraInfoRecord, cameraId) == 4, "cameraId offset is fixed");
static_assert(offsetof(CameraInfoRecord, label) == 104, "label offset is fixed");
static_assert(offsetof(CameraInfoRecord, accessBits) == 168, "accessBits offset is fixed");

// Registers, each 32 bits wide.
constexpr std::uint32_t REG_SENSOR_WIDTH = 0x11024;
constexpr std::uint32_t REG_SENSOR_HEIGHT = 0x11028;
constexpr std::uint32_t REG_DEFECT_SUPPORT = 0x19000;
constexpr std::uint32_t REG_DEFECT_CAPACITY = 0x19100;
constexpr std::uint32_t REG_DEFECT_COUNT = 0x19104;

// Bit of REG_DEFECT_SUPPORT that says the camera can mask defects.
constexpr std::uint32_t DEFECT_SUPPORT_MASKING = 4;

// The defect table image in camera memory.
constexpr std::uint32_t DEFECT_TABLE_BASE = 0x19300;
constexpr std::uint32_t DEFECT_RECORD_BYTES = 8;
constexpr std::uint32_t MEMORY_CHUNK_BYTES = 536;  // largest single transfer
constexpr std::uint8_t DEFECT_END_MARKER[DEFECT_RECORD_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
constexpr std::uint8_t DEFECT_MORE_MARKER[DEFECT_RECORD_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The ten exports, by the plain names the library is resolved with.
extern "C" {
typedef std::uint32_t(TAVLIN_CALL* StartupFn)();
typedef std::uint32_t(TAVLIN_CALL* ShutdownFn)();
typedef std::uint32_t(TAVLIN_CALL* AddCameraEventCallbackFn)(CameraEventCallback callback, std::uint32_t eventKind,
                                                             void* context);
typedef std::uint32_t(TAVLIN_CALL* RemoveCameraEventCallbackFn)(CameraEventCallback callback, std::uint32_t eventKind);
typedef std::uint32_t(TAVLIN_CALL* ListCamerasFn)(void* records, std::uint32_t capacity, std::uint32_t* count,
                                                  std::uint32_t recordSize);
typedef std::uint32_t(TAVLIN_CALL* OpenCameraFn)(std::uint32_t cameraId, std::uint32_t accessMode,
                                                 CameraHandle* handle);
typedef std::uint32_t(TAVLIN_CALL* CloseCameraFn)(CameraHandle handle);
typedef std::uint32_t(TAVLIN_CALL* ReadRegistersFn)(CameraHandle handle, std::uint32_t count,
                                                    const std::uint32_t* addresses, std::uint32_t* values,
                                                    std::uint32_t* completed);
typedef std::uint32_t(TAVLIN_CALL* ReadMemoryFn)(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                                 void* buffer);
typedef std::uint32_t(TAVLIN_CALL* WriteMemoryFn)(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                                  const void* bytes, std::uint32_t* written);
}
