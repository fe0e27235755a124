#include "sim/model/DescriptionFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

FileReadResult ReadTextFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    return fs::exists(path, ec) || ec ? FileReadResult::Unreadable : FileReadResult::Missing;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return FileReadResult::Unreadable;
  text = content.str();
  return FileReadResult::Ok;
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

bool DescriptionLock::Acquire(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!TryLock()) {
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
    case FileReadResult::Missing: error = path + ": no such file"; return false;
    case FileReadResult::Unreadable: error = path + ": cannot read the file"; return false;
    case FileReadResult::Ok: break;
  }
  SimParseError parseError;
  if (!ParseSimDescription(text, description, parseError)) {
    error = DescribeParseError(path, parseError);
    return false;
  }
  return true;
}

bool UpdateDescriptionFile(const std::string& path,
                           const std::function<bool(SimDescription&, std::string& error)>& change, std::string& error) {
  DescriptionLock lock(path);
  if (!lock.Acquire()) {
    error = path + ".lock: cannot take the lock";
    return false;
  }
  SimDescription description;
  std::string text;
  switch (ReadTextFile(path, text)) {
    case FileReadResult::Missing: break;
    case FileReadResult::Unreadable: error = path + ": cannot read the file"; return false;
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
