#include "sim/model/DescriptionFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "sim/model/TableFile.h"
#include "sim/model/TableText.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

FileReadResult ReadTextFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    std::error_code ec;
    return fs::exists(path, ec) || ec ? FileReadResult::Unreadable : FileReadResult::Missing;
  }
  // One read of the whole file: a table file holds up to 8192 lines.
  const std::streamoff size = in.tellg();
  if (size < 0) return FileReadResult::Unreadable;
  std::string content(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  in.read(&content[0], size);
  if (in.bad() || in.gcount() != size) return FileReadResult::Unreadable;
  text = std::move(content);
  return FileReadResult::Ok;
}

#if defined(_WIN32)

FileStamp StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FileStamp stamp;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                             data.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

#else

FileStamp StampOf(const std::string& path) {
  struct stat status;
  FileStamp stamp;
  if (stat(path.c_str(), &status) != 0) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return stamp;
}

#endif

TableFileResult ReadTableFile(const std::string& path, std::vector<DefectRecord>& records, SimParseError& error) {
  std::string text;
  switch (ReadTextFile(path, text)) {
    case FileReadResult::Missing:
      error = {0, "no such file"};
      return TableFileResult::Missing;
    case FileReadResult::Unreadable:
      error = {0, "cannot read the file"};
      return TableFileResult::Unreadable;
    case FileReadResult::Ok:
      break;
  }
  return ParseTableText(text, records, error) ? TableFileResult::Ok : TableFileResult::Malformed;
}

bool WriteTextFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write " + temporary;
      return false;
    }
  }
  // A reader holding the file open can make the replacement fail for a moment on Windows.
  std::error_code ec;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::rename(temporary, path, ec);
    if (!ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fs::remove(temporary, ec);
  error = "cannot replace " + path;
  return false;
}

DescriptionLock::DescriptionLock(const std::string& descriptionPath) : lockPath_(descriptionPath + ".lock") {}

#if defined(_WIN32)

DescriptionLock::~DescriptionLock() {
  if (!file_) return;
  if (held_) {
    OVERLAPPED whole = {};
    UnlockFileEx(file_, 0, 1, 0, &whole);
  }
  CloseHandle(file_);
}

bool DescriptionLock::TryLock() {
  if (!file_) {
    HANDLE file = CreateFileA(lockPath_.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    file_ = file;
  }
  OVERLAPPED whole = {};
  held_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
  return held_;
}

#else

DescriptionLock::~DescriptionLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

bool DescriptionLock::TryLock() {
  if (fd_ < 0) {
    fd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
  }
  // flock, not fcntl: it also keeps two writers in one process apart.
  held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

#endif

bool DescriptionLock::Acquire(int timeoutMs, const std::function<void()>& whenBusy) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool told = false;
  while (!TryLock()) {
    if (whenBusy && !told) whenBusy();
    told = true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string DescribeParseError(const std::string& path, const SimParseError& error) {
  if (error.line == 0) return path + ": " + error.message;
  return path + ":" + std::to_string(error.line) + ": " + error.message;
}

bool LoadDescriptionFile(const std::string& path, SimDescription& description, std::string& error) {
  std::string text;
  switch (ReadTextFile(path, text)) {
    case FileReadResult::Missing:
      error = path + ": no such file";
      return false;
    case FileReadResult::Unreadable:
      error = path + ": cannot read the file";
      return false;
    case FileReadResult::Ok:
      break;
  }
  SimDescription parsed;
  SimParseError parseError;
  if (!ParseSimDescription(text, parsed, parseError)) {
    error = DescribeParseError(path, parseError);
    return false;
  }
  for (SimCameraDescription& camera : parsed.cameras) {
    if (camera.tableFile.empty()) continue;
    const std::string tablePath = TableFilePath(path, camera.tableFile);
    if (ReadTableFile(tablePath, camera.table, parseError) != TableFileResult::Ok) {
      error = DescribeParseError(tablePath, parseError);
      return false;
    }
  }
  description = std::move(parsed);
  return true;
}

bool UpdateDescriptionFile(const std::string& path,
                           const std::function<bool(SimDescription&, std::string& error)>& change, std::string& error,
                           const std::function<void()>& whenBusy) {
  DescriptionLock lock(path);
  if (!lock.Acquire(DescriptionLock::WAIT_MS, whenBusy)) {
    error = path + ".lock: cannot take the lock";
    return false;
  }
  SimDescription description;
  std::string text;
  switch (ReadTextFile(path, text)) {
    case FileReadResult::Missing:
      break;
    case FileReadResult::Unreadable:
      error = path + ": cannot read the file";
      return false;
    case FileReadResult::Ok: {
      SimParseError parseError;
      if (!ParseSimDescription(text, description, parseError)) {
        error = DescribeParseError(path, parseError);
        return false;
      }
      break;
    }
  }
  if (!change(description, error)) return false;
  return WriteTextFileAtomically(path, FormatSimDescription(description), error);
}
