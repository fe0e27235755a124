/*
 * Starts the library at most once and shuts it down only if that succeeded; after a failed start,
 * later calls repeat the message without trying again.
 */
#include "ctl/StartedCameraLibrary.h"

#include "ctl/CtlOutput.h"

StartedCameraLibrary::~StartedCameraLibrary() {
  if (started_) library_.Shutdown();
}

const CameraLibrary* StartedCameraLibrary::Start(std::ostream& err) {
  if (started_) return &library_;
  if (!failed_) {
    const std::uint32_t status = library_.Startup();
    if (status == STATUS_OK) {
      started_ = true;
      return &library_;
    }
    failed_ = true;
  }
  Tell(err, "The camera library " + fileName_ + " could not be started.");
  return nullptr;
}
