// The description file and the table files beside it on disk: reading,
// atomic replacement, and the lock that every writer (the library and
// camsim) holds for a read-modify-write, so neither loses the other's change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/model/SimDescription.h"

enum class FileReadResult { Ok, Missing, Unreadable };

FileReadResult ReadTextFile(const std::string& path, std::string& text);

// Tells a changed file from an unchanged one without reading it. Every
// replacement is a new file by rename, so its size or time differs.
struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the platform's own units

  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.modified == b.modified;
  }
  friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};

FileStamp StampOf(const std::string& path);

enum class TableFileResult { Ok, Missing, Unreadable, Malformed };

// One table file (TableFile.h); error.line is set for Malformed only.
TableFileResult ReadTableFile(const std::string& path, std::vector<DefectRecord>& records, SimParseError& error);

// Writes a temporary file beside path and renames it over path.
bool WriteTextFileAtomically(const std::string& path, const std::string& text, std::string& error);

// The operating system's exclusive lock on "<path>.lock" (flock, LockFileEx),
// released when this goes or when its process ends in any way, so a writer
// that dies never blocks the others. The lock file itself stays: deleting it
// could let two writers lock two different files.
class DescriptionLock {
 public:
  explicit DescriptionLock(const std::string& descriptionPath);
  ~DescriptionLock();
  DescriptionLock(const DescriptionLock&) = delete;
  DescriptionLock& operator=(const DescriptionLock&) = delete;

  // Waits for the lock; false when another writer still holds it at the end.
  // whenBusy is called once, when the first try finds it held.
  static constexpr int WAIT_MS = 10000;
  bool Acquire(int timeoutMs = WAIT_MS, const std::function<void()>& whenBusy = {});

 private:
  bool TryLock();

  std::string lockPath_;
#if defined(_WIN32)
  void* file_ = nullptr;  // HANDLE
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

// "<path>:<line>: <message>", or "<path>: <message>" for line 0.
std::string DescribeParseError(const std::string& path, const SimParseError& error);

// camsim's read-modify-write under the lock. A missing file starts from an
// empty description. Table files are neither read nor written: a camera's
// "table" line stays as it was. On failure, error says why (naming file and line).
// whenBusy is called once if another writer held the lock at the first try.
bool UpdateDescriptionFile(const std::string& path,
                           const std::function<bool(SimDescription&, std::string& error)>& change, std::string& error,
                           const std::function<void()>& whenBusy = {});

// Reads and parses the description and the table files it names; a missing
// file is an error here.
bool LoadDescriptionFile(const std::string& path, SimDescription& description, std::string& error);
