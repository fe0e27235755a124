// The camera library as norrithctl's commands get it: obtained (the DLL
// loaded, or a test's own) and started on first use, shut down when this goes.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "camera/CameraLibrary.h"

class CameraLibrarySession {
 public:
  // The library, which outlives this; or null after telling why on `err`.
  using Obtain = std::function<const CameraLibrary*(std::ostream& err)>;

  // `fileName` names the library in messages.
  CameraLibrarySession(Obtain obtain, std::string fileName)
      : obtain_(std::move(obtain)), fileName_(std::move(fileName)) {}
  ~CameraLibrarySession();
  CameraLibrarySession(const CameraLibrarySession&) = delete;
  CameraLibrarySession& operator=(const CameraLibrarySession&) = delete;

  // The started library, or null after telling why on `err`. Obtained once.
  const CameraLibrary* Start(std::ostream& err);

 private:
  Obtain obtain_;
  std::string fileName_;
  bool obtained_ = false;
  const CameraLibrary* library_ = nullptr;
  bool started_ = false;
  bool startFailed_ = false;
};
