// The camera library's one lifecycle, the same for Norrith and norrithctl:
// obtained on first use (the DLL beside the program, or a test's own),
// started once with Startup's status checked, and shut down when this goes.
#pragma once

#include <functional>
#include <string>

#include "camera/CameraLibrary.h"

class CameraLibrarySession {
 public:
  // The library, which outlives this; or null with `why` the sentence to tell.
  using Obtain = std::function<const CameraLibrary*(std::string& why)>;

  explicit CameraLibrarySession(Obtain obtain) : obtain_(std::move(obtain)) {}
  ~CameraLibrarySession();
  CameraLibrarySession(const CameraLibrarySession&) = delete;
  CameraLibrarySession& operator=(const CameraLibrarySession&) = delete;

  // The started library; or null, with `why` the sentence to tell. Obtained
  // and started once: a later call gives the same answer.
  const CameraLibrary* Start(std::string& why);
  // The started library, for a holder that keeps the session only while
  // Start has given one.
  const CameraLibrary& Library() const { return *started_; }

 private:
  Obtain obtain_;
  bool tried_ = false;
  const CameraLibrary* started_ = nullptr;
  std::string why_;
};
