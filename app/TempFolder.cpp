/*
 * Makes a temporary folder the first time a path is asked for, keeps its name for later calls, and
 * on destruction deletes the files directly in it, then the folder.
 */
#include "app/TempFolder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

// An empty path means no folder was made, so nothing is searched or deleted.
TempFolder::~TempFolder() {
  if (m_path.empty()) return;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((m_path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::DeleteFileA((m_path + "\\" + found.cFileName).c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(m_path.c_str());
}

const std::string& TempFolder::Path() {
  if (!m_path.empty()) return m_path;
  char base[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathA(sizeof(base), base);
  // A result above MAX_PATH is the size needed, not a length written.
  if (length == 0 || length > MAX_PATH) return m_path;
  static std::atomic<unsigned> counter{0};
  // The process id and a counter: several Norriths, several dialogs, one folder each.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        std::string(base) + "Norrith-find-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
    // Creation fails on an existing name, so a folder left by an earlier process is not taken
    // over; the next counter value is tried.
    if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
      m_path = candidate;
      break;
    }
    // Another name would not help here. The path stays empty, so a later call tries again.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return m_path;
}

std::string TempFolder::File(const std::string& name) {
  const std::string& folder = Path();
  return folder.empty() ? std::string() : folder + "\\" + name;
}
