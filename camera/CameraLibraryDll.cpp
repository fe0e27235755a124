/*
 * Finds the running program's folder, loads the DLL there by full path and looks up its entry
 * points by name. Load works on local objects and fills `loaded` only once the set is complete, so
 * a failed try leaves `loaded` empty. OnFirstUse wraps Load as the function a CameraLibrarySession
 * calls to get its library.
 */
#include "camera/CameraLibraryDll.h"

#include <vector>

#include "camera/LibraryBitness.h"

UniqueModule& UniqueModule::operator=(UniqueModule&& other) noexcept {
  if (this != &other) {
    // The module held so far is freed before the other's is taken over; without the self check, a
    // self-move would free the module and lose it.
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
    // A truncated path returns the full buffer size, so only a smaller length is a whole path.
    // With 260 bytes, 259 characters fit beside the NUL; a longer path returns 260 and the buffer
    // grows to 520.
    if (length < path.size()) {
      std::string full(path.data(), length);
      const std::size_t slash = full.find_last_of("\\/");
      // The slash is kept, so a file name can be appended directly.
      return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    }
    path.resize(path.size() * 2);  // truncated: try a larger buffer
  }
}

template <class Fn>
bool Resolve(HMODULE module, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  // Only the first absent name is kept, so the order of the Resolve calls decides which one is
  // told.
  if (fn == nullptr && missing.empty()) missing = name;
  return fn != nullptr;
}

std::string CannotLoad(const std::string& rest) {
  return std::string("The camera library ") + CAMERA_LIBRARY_FILE + rest;
}

// The file is there but built for the other bitness (32-bit beside a 64-bit
// program, or the reverse), which no program can load.
std::string OtherBitness() {
  const char* bits = ProgramBitness() == LibraryBitness::Bits64 ? "32-bit" : "64-bit";
  return CannotLoad(std::string(" is a ") + bits + " library: it needs the " + bits + " Norrith.");
}

}  // namespace

bool CameraLibraryDll::Load(std::optional<CameraLibraryDll>& loaded, std::string& why) {
  // An earlier DLL is unloaded here even if the new load then fails, so pointers to its Library()
  // end now.
  loaded.reset();
  why = CannotLoad(" could not be loaded.");
  const std::string folder = ProgramFolder();
  if (folder.empty()) return false;
  const std::string path = folder + CAMERA_LIBRARY_FILE;
  // A full path, and the library's own dependencies looked up beside it.
  UniqueModule module(::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (module.Get() == nullptr) {
    // Read, never loaded: the header tells a library of the other bitness apart.
    const LibraryBitness bitness = LibraryBitnessOf(path);
    if (bitness != LibraryBitness::Unknown && bitness != ProgramBitness()) why = OtherBitness();
    return false;
  }

  CameraLibraryExports exports;
  std::string missingExport;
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
  if (!exports.IsComplete()) {
    why = CannotLoad(" could not be loaded: it lacks " + missingExport + ".");
    // Leaving here destroys `module`, which unloads the incomplete DLL.
    return false;
  }

  // The constructor is private, so emplace cannot call it; the object is built here and moved in.
  // The move empties `module`, whose destructor then frees nothing.
  loaded.emplace(CameraLibraryDll(std::move(module), exports));
  why.clear();
  return true;
}

CameraLibrarySession::Obtain CameraLibraryDll::OnFirstUse(std::optional<CameraLibraryDll>& dll) {
  // The lambda holds a reference to `dll`, and the pointer it returns points into it, so `dll`
  // must outlive both.
  return [&dll](std::string& why) -> const CameraLibrary* { return Load(dll, why) ? &dll->Library() : nullptr; };
}
