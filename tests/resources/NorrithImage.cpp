/*
 * Locates the executable, maps it as data and hands out views of its resources. The views point
 * into the mapped module, so they are valid only while the NorrithImage object lives.
 */
#include "NorrithImage.h"

std::string NorrithExePath() {
  // The other bitness's build checks its Norrith.exe with this program.
  char other[MAX_PATH] = {};
  const DWORD named = GetEnvironmentVariableA("NORRITH_RESOURCE_IMAGE", other, MAX_PATH);
  // Zero means the variable is unset or empty; a value too long for the buffer returns the size
  // needed, so both cases fall through to the default path.
  if (named > 0 && named < MAX_PATH) return std::string(other, named);
  char self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, length);
  const size_t slash = path.find_last_of("\\/");
  // Keeps the trailing slash so the file name can be appended directly.
  path.erase(slash == std::string::npos ? 0 : slash + 1);
  return path + "Norrith.exe";
}

NorrithImage::NorrithImage()
    : path_(NorrithExePath()),
      module_(LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}

NorrithImage::~NorrithImage() {
  if (module_) FreeLibrary(module_);
}

bool NorrithImage::resource(LPCSTR type, WORD id, Bytes& out) const {
  const WORD englishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  HRSRC found = FindResourceExA(module_, type, MAKEINTRESOURCEA(id), englishUs);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module_, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  out.data = static_cast<const uint8_t*>(data);
  out.size = SizeofResource(module_, found);
  return true;
}
