#include "sim/model/DescriptionFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

int CreateExclusive(const std::string& path) {
#if defined(_WIN32)
  return _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IREAD | _S_IWRITE);
#else
  return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
#endif
}

void CloseFd(int fd) {
#if defined(_WIN32)
  _close(fd);
#else
  close(fd);
#endif
}

}  // namespace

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

DescriptionLock::~DescriptionLock() {
  if (fd_ < 0) return;
  CloseFd(fd_);
  std::error_code ec;
  fs::remove(lockPath_, ec);
}

bool DescriptionLock::Acquire(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    fd_ = CreateExclusive(lockPath_);
    if (fd_ >= 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Nobody holds the lock this long: its owner died while holding it.
  std::error_code ec;
  fs::remove(lockPath_, ec);
  fd_ = CreateExclusive(lockPath_);
  return fd_ >= 0;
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
