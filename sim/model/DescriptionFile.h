// The description file on disk: reading, atomic replacement, and the lock
// file that every writer (the library and camsim) holds for a
// read-modify-write, so neither loses the other's change.
#pragma once

#include <functional>
#include <string>

#include "sim/model/SimDescription.h"

enum class FileReadResult { Ok, Missing, Unreadable };

FileReadResult ReadTextFile(const std::string& path, std::string& text);

// Writes a temporary file beside path and renames it over path.
bool WriteTextFileAtomically(const std::string& path, const std::string& text, std::string& error);

// Holds "<path>.lock", created exclusively; released when it goes.
class DescriptionLock {
 public:
  explicit DescriptionLock(const std::string& descriptionPath);
  ~DescriptionLock();
  DescriptionLock(const DescriptionLock&) = delete;
  DescriptionLock& operator=(const DescriptionLock&) = delete;

  // Waits for the lock; a lock file older than the wait is taken as left by
  // a crashed writer and removed.
  bool Acquire(int timeoutMs = 3000);

 private:
  std::string lockPath_;
  int fd_ = -1;
};

// "<path>:<line>: <message>", or "<path>: <message>" for line 0.
std::string DescribeParseError(const std::string& path, const SimParseError& error);

// camsim's read-modify-write under the lock. A missing file starts from an
// empty description. On failure, error says why (naming file and line).
bool UpdateDescriptionFile(const std::string& path,
                           const std::function<bool(SimDescription&, std::string& error)>& change, std::string& error);

// Reads and parses; a missing file is an error here.
bool LoadDescriptionFile(const std::string& path, SimDescription& description, std::string& error);
