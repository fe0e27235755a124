// The ten functions of the simulated camera library. In the Windows build
// they are the exports of Tavlin.dll, named by Tavlin.def (not dllexport,
// which would add a 32-bit build's decorated names); natively they are plain
// functions of the static library tavlin_sim, so native tests can call them
// directly.
#pragma once

#include <cstdint>

#include "camera/CameraAbi.h"
#include "camera/CameraLibrary.h"

extern "C" {
std::uint32_t TAVLIN_CALL Startup();
std::uint32_t TAVLIN_CALL Shutdown();
std::uint32_t TAVLIN_CALL AddCameraEventCallback(CameraEventCallback callback, std::uint32_t eventKind, void* context);
std::uint32_t TAVLIN_CALL RemoveCameraEventCallback(CameraEventCallback callback, std::uint32_t eventKind);
std::uint32_t TAVLIN_CALL ListCameras(void* records, std::uint32_t capacity, std::uint32_t* count,
                                      std::uint32_t recordSize);
std::uint32_t TAVLIN_CALL OpenCamera(std::uint32_t cameraId, std::uint32_t accessMode, CameraHandle* handle);
std::uint32_t TAVLIN_CALL CloseCamera(CameraHandle handle);
std::uint32_t TAVLIN_CALL ReadRegisters(CameraHandle handle, std::uint32_t count, const std::uint32_t* addresses,
                                        std::uint32_t* values, std::uint32_t* completed);
std::uint32_t TAVLIN_CALL ReadMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount, void* buffer);
std::uint32_t TAVLIN_CALL WriteMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                      const void* bytes, std::uint32_t* written);
}

// The entry points as Norrith's CameraLibrary takes them.
inline CameraLibraryExports TavlinSimExports() {
  CameraLibraryExports exports;
  exports.Startup = &Startup;
  exports.Shutdown = &Shutdown;
  exports.AddCameraEventCallback = &AddCameraEventCallback;
  exports.RemoveCameraEventCallback = &RemoveCameraEventCallback;
  exports.ListCameras = &ListCameras;
  exports.OpenCamera = &OpenCamera;
  exports.CloseCamera = &CloseCamera;
  exports.ReadRegisters = &ReadRegisters;
  exports.ReadMemory = &ReadMemory;
  exports.WriteMemory = &WriteMemory;
  return exports;
}
