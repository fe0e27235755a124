/*
 * Keeps the first Start's result and message for later calls, and shuts down only a library whose
 * Startup gave STATUS_OK.
 */
#include "camera/CameraLibrarySession.h"

CameraLibrarySession::~CameraLibrarySession() {
  if (started_ != nullptr) started_->Shutdown();
}

const CameraLibrary* CameraLibrarySession::Start(std::string& why) {
  if (!tried_) {
    // Set before the attempt, so a failure is not retried.
    tried_ = true;
    const CameraLibrary* library = obtain_(why_);
    if (library != nullptr && library->Startup() == STATUS_OK) {
      started_ = library;
    } else if (library != nullptr) {
      why_ = std::string("The camera library ") + CAMERA_LIBRARY_FILE + " could not be started.";
    }
  }
  why = why_;
  return started_;
}
