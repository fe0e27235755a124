// A camera library started on first use: Startup first, Shutdown last.
#pragma once

#include <string>

#include "ctl/CtlCommand.h"

class StartedCameraLibrary : public CameraLibraryAccess {
 public:
  // `library` outlives this; `fileName` names it in messages.
  StartedCameraLibrary(const CameraLibrary& library, std::string fileName)
      : library_(library), fileName_(std::move(fileName)) {}
  ~StartedCameraLibrary() override;
  StartedCameraLibrary(const StartedCameraLibrary&) = delete;
  StartedCameraLibrary& operator=(const StartedCameraLibrary&) = delete;

  const CameraLibrary* Start(std::ostream& err) override;

 private:
  const CameraLibrary& library_;
  std::string fileName_;
  bool started_ = false;
  bool failed_ = false;
};
