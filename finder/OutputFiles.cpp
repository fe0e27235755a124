/*
 * Writes every content to a temporary file first, then renames them onto their targets in a second
 * pass. A failure in either pass removes the temporaries still left and stops.
 */
#include "finder/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The same directory keeps the rename within one file system, which std::rename needs.
std::string TemporaryPath(const std::string& path) { return path + ".part"; }

bool WriteWhole(const std::string& path, const std::string& content, std::string& fault) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    fault = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // Saved at once, since fclose may overwrite errno.
  const int writeErrno = errno;
  // Buffered data may reach the disk only here, so a full disk can show up first on closing.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    fault = std::strerror(written ? errno : writeErrno);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool Replace(const std::string& from, const std::string& to, std::string& fault) {
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  fault = "cannot replace the file (error " + std::to_string(GetLastError()) + ")";
  return false;
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  fault = std::strerror(errno);
  return false;
#endif
}

}  // namespace

bool WriteOutputFiles(const std::vector<std::pair<std::string, std::string>>& files, std::string& error) {
  std::string fault;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (WriteWhole(TemporaryPath(files[i].first), files[i].second, fault)) continue;
    error = files[i].first + ": cannot be written: " + fault;
    // File i is left out because WriteWhole removes its own partial file.
    for (std::size_t j = 0; j < i; ++j) std::remove(TemporaryPath(files[j].first).c_str());
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (Replace(TemporaryPath(files[i].first), files[i].first, fault)) continue;
    error = files[i].first + ": cannot be written: " + fault;
    // Starts at i, whose temporary survives the failed rename; targets before i already hold their
    // new content.
    for (std::size_t j = i; j < files.size(); ++j) std::remove(TemporaryPath(files[j].first).c_str());
    return false;
  }
  return true;
}
