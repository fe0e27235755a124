/*
 * Loads a named DLL from the program's folder and reports the outcome as a CameraLibraryLoad
 * value, which CameraLibraryLoadText turns into a sentence for the user. Load collects the entry
 * points in a local set and hands module and set to `loaded` together, only when none is absent.
 * The name that Load leaves in missingExport is meant to be passed on to CameraLibraryLoadText.
 */
#include "camera/CameraLibraryLoader.h"

#include <vector>

#include "camera/LibraryBitness.h"

UniqueModule& UniqueModule::operator=(UniqueModule&& other) noexcept {
  if (this != &other) {
    // Frees the module held so far, which would otherwise lose its last owner when module_ is
    // overwritten.
    Reset();
    module_ = other.module_;
    other.module_ = nullptr;
  }
  return *this;
}

void UniqueModule::Reset() {
  if (module_ != nullptr) ::FreeLibrary(module_);
  module_ = nullptr;
}

namespace {

std::string ProgramFolder() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    // Equality means the path was cut off, since GetModuleFileNameA returns the buffer size then.
    // Only a shorter length leaves the loop with a path; 0 is a failed call.
    if (length < path.size()) {
      std::string full(path.data(), length);
      const std::size_t slash = full.find_last_of("\\/");
      // Cuts after the last separator: "C:\Apps\tool.exe" gives "C:\Apps\". An empty result makes
      // Load give up, so the DLL is not looked for by bare name.
      return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    }
    path.resize(path.size() * 2);  // truncated: try a larger buffer
  }
}

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& fn, std::string& missing) {
  // GetProcAddress gives an untyped function pointer; the cast to Fn is unchecked, so each name
  // must be paired with the field of its own signature.
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  if (fn == nullptr && missing.empty()) missing = name;
  return fn != nullptr;
}

}  // namespace

std::string CameraLibraryLoadText(CameraLibraryLoad load, const char* fileName, const std::string& missingExport) {
  switch (load) {
    case CameraLibraryLoad::Missing: return std::string("The camera library ") + fileName + " could not be loaded.";
    // The one outcome that uses missingExport; the other cases ignore it.
    case CameraLibraryLoad::Incomplete:
      return std::string("The camera library ") + fileName + " could not be loaded: it lacks " + missingExport + ".";
    case CameraLibraryLoad::OtherBitness: {
      // The library is of the bitness this program is not.
      const char* bits = ProgramBitness() == LibraryBitness::Bits64 ? "32-bit" : "64-bit";
      return std::string("The camera library ") + fileName + " is a " + bits + " library: it needs the " + bits +
             " Norrith.";
    }
    case CameraLibraryLoad::Loaded: break;
  }
  return std::string();
}

CameraLibraryLoad CameraLibraryDll::Load(const char* fileName, std::optional<CameraLibraryDll>& loaded,
                                            std::string& missingExport) {
  loaded.reset();
  // Resolve writes a name only into an empty string, so one left from an earlier load would hide
  // the export absent now.
  missingExport.clear();
  const std::string folder = ProgramFolder();
  if (folder.empty()) return CameraLibraryLoad::Missing;
  const std::string path = folder + fileName;
  // A full path, and the library's own dependencies looked up beside it.
  UniqueModule module(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (module.Get() == nullptr) {
    // Read, never loaded: the header tells a library of the other bitness apart.
    const LibraryBitness bitness = LibraryBitnessOf(path);
    // An Unknown bitness proves nothing about the file, so it counts as Missing, as does a library
    // of the right bitness that still failed to load.
    return bitness != LibraryBitness::Unknown && bitness != ProgramBitness() ? CameraLibraryLoad::OtherBitness
                                                                             : CameraLibraryLoad::Missing;
  }

  CameraLibraryExports exports;
  HMODULE m = module.Get();
  Resolve(m, "Startup", exports.Startup, missingExport);
  Resolve(m, "Shutdown", exports.Shutdown, missingExport);
  Resolve(m, "AddCameraEventCallback", exports.AddCameraEventCallback, missingExport);
  Resolve(m, "RemoveCameraEventCallback", exports.RemoveCameraEventCallback, missingExport);
  Resolve(m, "ListCameras", exports.ListCameras, missingExport);
  Resolve(m, "OpenCamera", exports.OpenCamera, missingExport);
  Resolve(m, "CloseCamera", exports.CloseCamera, missingExport);
  Resolve(m, "ReadRegisters", exports.ReadRegisters, missingExport);
  Resolve(m, "ReadMemory", exports.ReadMemory, missingExport);
  Resolve(m, "WriteMemory", exports.WriteMemory, missingExport);
  // If OpenCamera and ReadMemory are both absent, missingExport holds "OpenCamera", the first one
  // looked up. The DLL is unloaded on return.
  if (!exports.IsComplete()) return CameraLibraryLoad::Incomplete;

  // The move leaves `module` empty, so the DLL stays loaded under `loaded` alone.
  loaded.emplace(CameraLibraryDll(std::move(module), exports));
  return CameraLibraryLoad::Loaded;
}
