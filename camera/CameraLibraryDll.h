// Loads the camera library's DLL from the program's own folder and resolves its exports.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <optional>
#include <string>

#include "camera/CameraLibrary.h"
#include "camera/CameraLibrarySession.h"

// A loaded module; FreeLibrary when it goes. Move-only.
class UniqueModule {
 public:
  UniqueModule() = default;
  explicit UniqueModule(HMODULE module) : module_(module) {}
  UniqueModule(UniqueModule&& other) noexcept : module_(other.module_) { other.module_ = nullptr; }
  UniqueModule& operator=(UniqueModule&& other) noexcept;
  UniqueModule(const UniqueModule&) = delete;
  UniqueModule& operator=(const UniqueModule&) = delete;
  ~UniqueModule() { Reset(); }

  HMODULE Get() const { return module_; }
  void Reset();

 private:
  HMODULE module_ = nullptr;
};

// The library's DLL, loaded, and its calls; unloaded when this goes.
class CameraLibraryDll {
 public:
  // Loads CAMERA_LIBRARY_FILE from the folder of the running program only: a
  // copy planted in the current folder or on PATH is never picked up. False,
  // with `why` the sentence to tell, when it could not be loaded.
  static bool Load(std::optional<CameraLibraryDll>& loaded, std::string& why);

  // The session's way to the library: loaded into `dll` on first use. `dll`
  // is declared before the session, so Shutdown runs before the DLL is unloaded.
  static CameraLibrarySession::Obtain OnFirstUse(std::optional<CameraLibraryDll>& dll);

  const CameraLibrary& Library() const { return library_; }

 private:
  CameraLibraryDll(UniqueModule module, const CameraLibraryExports& exports)
      : module_(std::move(module)), library_(exports) {}

  UniqueModule module_;
  CameraLibrary library_;
};
