// CameraLibrary: the program's one way to the camera access library. It holds
// the library's entry points; where they come from (the DLL beside the
// program, or a test's fake) is decided by whoever builds it.
#pragma once

#include <cstdint>

#include "camera/CameraAbi.h"

// The library's file, beside the program; messages name it so.
inline constexpr char CAMERA_LIBRARY_FILE[] = "Tavlin.dll";

struct CameraLibraryExports {
  StartupFn Startup = nullptr;
  ShutdownFn Shutdown = nullptr;
  AddCameraEventCallbackFn AddCameraEventCallback = nullptr;
  RemoveCameraEventCallbackFn RemoveCameraEventCallback = nullptr;
  ListCamerasFn ListCameras = nullptr;
  OpenCameraFn OpenCamera = nullptr;
  CloseCameraFn CloseCamera = nullptr;
  ReadRegistersFn ReadRegisters = nullptr;
  ReadMemoryFn ReadMemory = nullptr;
  WriteMemoryFn WriteMemory = nullptr;

  bool IsComplete() const;
};

class CameraLibrary;

// An open camera; closes it with CloseCamera when it goes. Move-only.
class UniqueCameraHandle {
 public:
  UniqueCameraHandle() = default;
  UniqueCameraHandle(const CameraLibrary* library, CameraHandle handle) : library_(library), handle_(handle) {}
  // The library may hand out any value, null included: ownership is the library pointer.
  UniqueCameraHandle(UniqueCameraHandle&& other) noexcept;
  UniqueCameraHandle& operator=(UniqueCameraHandle&& other) noexcept;
  UniqueCameraHandle(const UniqueCameraHandle&) = delete;
  UniqueCameraHandle& operator=(const UniqueCameraHandle&) = delete;
  ~UniqueCameraHandle() { Close(); }

  CameraHandle Get() const { return handle_; }
  explicit operator bool() const { return library_ != nullptr; }
  void Close();

 private:
  const CameraLibrary* library_ = nullptr;
  CameraHandle handle_ = nullptr;
};

class CameraLibrary {
 public:
  explicit CameraLibrary(const CameraLibraryExports& exports) : exports_(exports) {}

  const CameraLibraryExports& Exports() const { return exports_; }

  std::uint32_t Startup() const { return exports_.Startup(); }
  std::uint32_t Shutdown() const { return exports_.Shutdown(); }
  std::uint32_t AddCameraEventCallback(CameraEventCallback callback, std::uint32_t eventKind, void* context) const {
    return exports_.AddCameraEventCallback(callback, eventKind, context);
  }
  std::uint32_t RemoveCameraEventCallback(CameraEventCallback callback, std::uint32_t eventKind) const {
    return exports_.RemoveCameraEventCallback(callback, eventKind);
  }
  // Stores the number of reachable cameras in count in every case.
  std::uint32_t ListCameras(CameraInfoRecord* records, std::uint32_t capacity, std::uint32_t& count) const;
  // On success `handle` owns the open camera; on failure it is left empty.
  std::uint32_t OpenCamera(std::uint32_t cameraId, std::uint32_t accessMode, UniqueCameraHandle& handle) const;
  std::uint32_t CloseCamera(CameraHandle handle) const { return exports_.CloseCamera(handle); }
  // Reads one 32-bit register.
  std::uint32_t ReadRegister(CameraHandle handle, std::uint32_t address, std::uint32_t& value) const;
  std::uint32_t ReadMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount, void* buffer) const {
    return exports_.ReadMemory(handle, address, byteCount, buffer);
  }
  std::uint32_t WriteMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                            const void* bytes) const {
    return exports_.WriteMemory(handle, address, byteCount, bytes, nullptr);
  }

 private:
  CameraLibraryExports exports_;
};
