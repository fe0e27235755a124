// Loads Tavlin.dll from the program's own folder and resolves its exports.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <optional>
#include <string>

#include "camera/CameraLibrary.h"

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

// OtherBitness: the file is there but built for the other bitness (32-bit
// beside a 64-bit program, or the reverse), which no program can load.
enum class CameraLibraryLoad { Loaded, Missing, Incomplete, OtherBitness };

// What the user is told when the library could not be loaded; "" when it was.
std::string CameraLibraryLoadText(CameraLibraryLoad load, const char* fileName, const std::string& missingExport);

// The library's DLL, loaded, and its calls; unloaded when this goes.
class CameraLibraryDll {
 public:
  // Loads the library named `fileName` from the folder of the running
  // program only: a copy planted in the current folder or on PATH is never
  // picked up. On failure `missingExport` names the first absent export.
  static CameraLibraryLoad Load(const char* fileName, std::optional<CameraLibraryDll>& loaded,
                                std::string& missingExport);

  const CameraLibrary& Library() const { return library_; }

 private:
  CameraLibraryDll(UniqueModule module, const CameraLibraryExports& exports)
      : module_(std::move(module)), library_(exports) {}

  UniqueModule module_;
  CameraLibrary library_;
};
