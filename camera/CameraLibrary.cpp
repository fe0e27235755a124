/*
 * Passes each call on to the camera library's entry points and ties an open camera to an owner
 * that closes it. OpenCamera wraps the raw handle in a UniqueCameraHandle that remembers its
 * CameraLibrary, and Close goes back through that pointer. The CameraLibrary must therefore stay
 * in place, unmoved, while a handle from it is open.
 */
#include "camera/CameraLibrary.h"

#include <utility>

// The wrappers call these pointers without a null check, so a set that fails here must not be
// used.
bool CameraLibraryExports::IsComplete() const {
  return Startup && Shutdown && AddCameraEventCallback && RemoveCameraEventCallback && ListCameras && OpenCamera &&
         CloseCamera && ReadRegisters && ReadMemory && WriteMemory;
}

UniqueCameraHandle::UniqueCameraHandle(UniqueCameraHandle&& other) noexcept
    : library_(std::exchange(other.library_, nullptr)), handle_(std::exchange(other.handle_, nullptr)) {}

UniqueCameraHandle& UniqueCameraHandle::operator=(UniqueCameraHandle&& other) noexcept {
  if (this != &other) {
    Close();
    library_ = std::exchange(other.library_, nullptr);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void UniqueCameraHandle::Close() {
  // The test is on library_, so a null handle from a successful open is closed too. Clearing
  // library_ makes a second Close do nothing.
  if (library_ != nullptr) library_->CloseCamera(handle_);
  handle_ = nullptr;
  library_ = nullptr;
}

std::uint32_t CameraLibrary::ListCameras(CameraInfoRecord* records, std::uint32_t capacity,
                                         std::uint32_t& count) const {
  count = 0;
  return exports_.ListCameras(records, capacity, &count, CAMERA_INFO_RECORD_SIZE);
}

std::uint32_t CameraLibrary::OpenCamera(std::uint32_t cameraId, std::uint32_t accessMode,
                                        UniqueCameraHandle& handle) const {
  // A camera already held is closed before the new open, and stays closed if that open fails.
  handle.Close();
  CameraHandle raw = nullptr;
  const std::uint32_t status = exports_.OpenCamera(cameraId, accessMode, &raw);
  // A failed open leaves nothing to close, whatever the library put in raw.
  if (status == STATUS_OK) handle = UniqueCameraHandle(this, raw);
  return status;
}

std::uint32_t CameraLibrary::ReadRegister(CameraHandle handle, std::uint32_t address, std::uint32_t& value) const {
  return exports_.ReadRegisters(handle, 1, &address, &value, nullptr);
}
