// The built Norrith.exe, loaded as an image resource file (never run), and
// lookup of its U.S. English resources.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Norrith.exe next to the test executable in the build's bin folder, or the
// one NORRITH_RESOURCE_IMAGE names.
std::string NorrithExePath();

class NorrithImage {
 public:
  NorrithImage();
  ~NorrithImage();
  NorrithImage(const NorrithImage&) = delete;
  NorrithImage& operator=(const NorrithImage&) = delete;

  bool loaded() const { return module_ != nullptr; }
  const std::string& path() const { return path_; }

  struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
  };
  // False when the resource is missing in LANG_ENGLISH/SUBLANG_ENGLISH_US.
  bool resource(LPCSTR type, WORD id, Bytes& out) const;

 private:
  std::string path_;
  HMODULE module_ = nullptr;
};
