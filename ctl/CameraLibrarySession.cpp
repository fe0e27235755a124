/*
 * Obtains and starts the library at most once each; the destructor shuts down only a library that
 * did start.
 */
#include "ctl/CameraLibrarySession.h"

#include "ctl/CtlOutput.h"

CameraLibrarySession::~CameraLibrarySession() {
  if (started_) library_->Shutdown();
}

const CameraLibrary* CameraLibrarySession::Start(std::ostream& err) {
  if (!obtained_) {
    obtained_ = true;
    library_ = obtain_(err);
  }
  if (library_ == nullptr) return nullptr;
  if (started_) return library_;
  if (!startFailed_) {
    if (library_->Startup() == STATUS_OK) {
      started_ = true;
      return library_;
    }
    startFailed_ = true;
  }
  // A failed start is told on each call, though Startup is not tried again.
  Tell(err, "The camera library " + fileName_ + " could not be started.");
  return nullptr;
}
