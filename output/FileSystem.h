// The few file-system steps behind the all-or-nothing outputs, on Windows and
// POSIX alike. Paths are the program's narrow strings (UTF-8 where the
// programs run with a UTF-8 code page). Each false comes with a short fault.
#pragma once

#include <string>

// Creates `path`, which must not exist yet, writes `content` and flushes it
// to the disk. `taken` when the name exists already; on any other failure
// the file is removed again.
bool WriteNewFile(const std::string& path, const std::string& content, bool& taken, std::string& fault);

// Renames `from` to `to`, replacing `to` when `replace`; else a `to` that
// exists already fails, with `taken` set.
bool RenameFile(const std::string& from, const std::string& to, bool replace, bool& taken, std::string& fault);

void RemoveFile(const std::string& path);

// This process's id: part of the temporary names, so that runs side by side
// rarely try the same one.
unsigned long ProcessNumber();

bool IsFolder(const std::string& path);

// Makes the folder and the folders above it that are missing.
bool MakeFolders(const std::string& path, std::string& fault);

// The folder part of `path` ("" for a bare name), with its separator.
std::string FolderOf(const std::string& path);

// `name` in `folder`, with one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);
