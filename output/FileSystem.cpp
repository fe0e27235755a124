/*
 * Does the same file-system steps twice over, once with Win32 calls and once with POSIX calls, and
 * the folder and path helpers with std::filesystem and plain string work. WriteNewFile and
 * RenameFile let the system itself refuse an existing name, so no other process can slip in
 * between a check and the act. They set taken apart from fault, which lets a caller try another
 * name only when that can help. Both writers go through write, flush and close, keep an error code
 * from the step that failed, and delete the unfinished file.
 */
#include "output/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace {

#ifdef _WIN32
std::string SystemFault(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  std::string fault(text, length);
  // System messages end in a full stop and a line break; without them the fault fits inside one
  // line.
  while (!fault.empty() && (fault.back() == '\n' || fault.back() == '\r' || fault.back() == ' ' || fault.back() == '.'))
    fault.pop_back();
  if (fault.empty()) fault = "system error";
  return fault + " (error " + std::to_string(code) + ")";
}
#endif

}  // namespace

#ifdef _WIN32

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

bool WriteNewFile(const std::string& path, const std::string& content, bool& taken, std::string& fault) {
  taken = false;
  // CREATE_NEW fails on an existing name, and the share mode of 0 keeps others from opening the
  // file until it is closed.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    fault = SystemFault(code);
    return false;
  }
  bool done = true;
  DWORD code = ERROR_SUCCESS;
  for (std::size_t at = 0; done && at < content.size();) {
    // WriteFile counts in a DWORD, which a size_t can exceed, so the content goes in pieces of at
    // most 1 MiB: 2.5 MiB takes three calls. Empty content takes none and leaves an empty file.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - at, 1u << 20));
    DWORD written = 0;
    done = WriteFile(file, content.data() + at, chunk, &written, nullptr) != 0 && written == chunk;
    if (!done) code = GetLastError();
    at += chunk;
  }
  if (done && !FlushFileBuffers(file)) {
    done = false;
    code = GetLastError();
  }
  // The handle is closed even after a failure, but a fault in closing counts only if nothing
  // failed earlier.
  if (!CloseHandle(file) && done) {
    done = false;
    code = GetLastError();
  }
  if (!done) {
    // A short write can come without an error code, and "success" would be a misleading fault.
    fault = SystemFault(code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code);
    // This has to follow CloseHandle, since the file was opened without delete sharing.
    DeleteFileA(path.c_str());
  }
  return done;
}

bool RenameFile(const std::string& from, const std::string& to, bool replace, bool& taken, std::string& fault) {
  taken = false;
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  // A target another run is replacing at that moment (or a scanner holds for
  // a moment) refuses for a while: try again for up to half a second.
  DWORD code = ERROR_SUCCESS;
  // 50 attempts with 10 ms after each make the half second; any other error ends the loop at once.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), flags) != 0) return true;
    code = GetLastError();
    if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
    Sleep(10);
  }
  taken = !replace && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS);
  fault = SystemFault(code);
  return false;
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

#else

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

bool WriteNewFile(const std::string& path, const std::string& content, bool& taken, std::string& fault) {
  taken = false;
  // O_EXCL together with O_CREAT makes an existing name fail with EEXIST instead of opening that
  // file.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) {
    taken = errno == EEXIST;
    fault = std::strerror(errno);
    return false;
  }
  int code = 0;
  for (std::size_t at = 0; code == 0 && at < content.size();) {
    // write may take fewer bytes than asked, so the position moves on by what was really written.
    const ssize_t written = write(file, content.data() + at, content.size() - at);
    if (written < 0) {
      // An interrupted call wrote nothing: code stays 0 and the loop repeats from the same
      // position.
      if (errno != EINTR) code = errno;
    } else if (written == 0) {
      code = EIO;
    } else {
      at += static_cast<std::size_t>(written);
    }
  }
  if (code == 0 && fsync(file) != 0) code = errno;
  // close runs whatever happened before, and its error never hides an earlier one.
  if (close(file) != 0 && code == 0) code = errno;
  if (code != 0) {
    fault = std::strerror(code);
    unlink(path.c_str());
  }
  return code == 0;
}

bool RenameFile(const std::string& from, const std::string& to, bool replace, bool& taken, std::string& fault) {
  taken = false;
  if (replace) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    fault = std::strerror(errno);
    return false;
  }
  // A hard link fails on a name that exists, where rename would replace it.
  if (link(from.c_str(), to.c_str()) != 0) {
    taken = errno == EEXIST;
    fault = std::strerror(errno);
    return false;
  }
  // The content now has both names; removing the old one completes the move.
  unlink(from.c_str());
  return true;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

#endif

bool IsFolder(const std::string& path) {
  std::error_code error;
  // With an error_code the call does not throw: a missing or unreadable path simply counts as no
  // folder.
  return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

bool MakeFolders(const std::string& path, std::string& fault) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::u8path(path);
  std::filesystem::create_directories(folder, error);
  if (error) {
    fault = error.message();
    return false;
  }
  // What stands at the path decides, because create_directories also returns false for a folder
  // that was already there.
  if (!std::filesystem::is_directory(folder, error)) {
    fault = "it is not a folder";
    return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  // The colon counts as a separator too, so "C:map.svg" has the folder part "C:".
  const std::size_t end = path.find_last_of("\\/:");
#else
  const std::size_t end = path.find_last_of('/');
#endif
  // "out/map.svg" gives "out/"; the kept separator lets callers append a name directly.
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // The added "x" tests whether folder already ends in a separator: "out/x" has the folder part
  // "out/", equal to folder, so nothing is inserted. "outx" has none, so "out" gets a separator.
  if (folder.empty() || FolderOf(folder + "x") == folder) return folder + name;
#ifdef _WIN32
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}
