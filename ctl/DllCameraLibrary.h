// Tavlin.dll as norrithctl uses it: loaded from the program's own folder on
// first use, as Norrith loads it, then started; shut down and unloaded at the end.
#pragma once

#include <optional>

#include "camera/CameraLibraryLoader.h"
#include "ctl/StartedCameraLibrary.h"

class DllCameraLibrary : public CameraLibraryAccess {
 public:
  DllCameraLibrary() = default;
  DllCameraLibrary(const DllCameraLibrary&) = delete;
  DllCameraLibrary& operator=(const DllCameraLibrary&) = delete;

  const CameraLibrary* Start(std::ostream& err) override;

 private:
  bool tried_ = false;
  std::optional<LoadedCameraLibrary> loaded_;
  // Declared after loaded_, so Shutdown runs before the library is unloaded.
  std::optional<StartedCameraLibrary> started_;
};
