/*
 * Loads the camera library on the first call and passes each later call to the started wrapper.
 */
#include "ctl/DllCameraLibrary.h"

#include "ctl/CtlOutput.h"

namespace {
constexpr char kCameraLibraryFile[] = "Tavlin.dll";
}

const CameraLibrary* DllCameraLibrary::Start(std::ostream& err) {
  // Marked before loading, so a failed load is told once and later calls just return null.
  if (!tried_) {
    tried_ = true;
    std::string missingExport;
    const CameraLibraryLoad load = LoadedCameraLibrary::Load(kCameraLibraryFile, loaded_, missingExport);
    if (load != CameraLibraryLoad::Loaded) {
      Tell(err, CameraLibraryLoadText(load, kCameraLibraryFile, missingExport));
      return nullptr;
    }
    started_.emplace(loaded_->Library(), kCameraLibraryFile);
  }
  return started_ ? started_->Start(err) : nullptr;
}
