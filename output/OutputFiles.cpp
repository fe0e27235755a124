/*
 * Writes outputs in two stages: first every content goes to a temporary file beside its target,
 * then the temporaries are renamed into place. Faults such as a missing folder or a full disk thus
 * show up while the targets are still untouched. WriteOutputs puts standard output after the
 * files, since text once sent cannot be taken back. SaveNewFile shares the first stage but renames
 * without replacing, and counts up through names until one is free.
 */
#include "output/OutputFiles.h"

#include <atomic>
#include <ostream>

#include "output/FileSystem.h"

namespace {

constexpr int MAX_NAME_TRIES = 100;

// Atomic, so that threads of one process never draw the same number at the same time.
std::atomic<unsigned long> g_temporaryNumber{0};

std::string BaseName(const std::string& path) { return path.substr(FolderOf(path).size()); }

bool IsStandardOutput(const std::string& path) { return path == STANDARD_OUTPUT_PATH; }

// Writes `content` to a new temporary file beside `target`; `temporary` receives its name.
bool WriteTemporary(const std::string& target, const std::string& content, std::string& temporary, std::string& fault) {
  for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
    // For "out/map.svg" in process 4711 the first name is "out/.map.svg.4711-1.tmp". Staying in
    // the target's folder lets the rename work without copying between drives.
    temporary = FolderOf(target) + "." + BaseName(target) + "." + std::to_string(ProcessNumber()) + "-" +
                std::to_string(++g_temporaryNumber) + ".tmp";
    bool taken = false;
    if (WriteNewFile(temporary, content, taken, fault)) return true;
    // Only a taken name is worth another try; a missing folder would fail the same way each time.
    if (!taken) return false;
  }
  fault = "no free temporary name beside it";
  return false;
}

}  // namespace

bool WriteStandardOutput(std::ostream& out, const std::string& text, std::string& error) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Buffered text may be refused only when flushed, so the stream is tested after this.
  out.flush();
  if (out) return true;
  error = "standard output: cannot be written";
  return false;
}

bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string& error) {
  // An empty entry means there is no temporary to remove.
  std::vector<std::string> temporaries(files.size());
  const auto removeFrom = [&](std::size_t first) {
    for (std::size_t j = first; j < files.size(); ++j)
      if (!temporaries[j].empty()) RemoveFile(temporaries[j]);
  };
  std::string fault;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A rename over a folder would fail only after earlier targets were replaced.
    if (IsFolder(files[i].path)) {
      error = files[i].path + ": cannot be written: it is a folder";
      removeFrom(0);
      return false;
    }
    if (WriteTemporary(files[i].path, files[i].content, temporaries[i], fault)) continue;
    // The failed attempt left its name here, and that name may belong to another run's file, which
    // removeFrom would delete.
    temporaries[i].clear();
    error = files[i].path + ": cannot be written: " + fault;
    removeFrom(0);
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    bool taken = false;
    if (RenameFile(temporaries[i], files[i].path, true, taken, fault)) continue;
    error = files[i].path + ": cannot be written: " + fault;
    // Temporaries before i have already become targets, so removal starts at the one that failed.
    removeFrom(i);
    return false;
  }
  return true;
}

bool WriteOutputs(const std::vector<OutputFile>& files, std::ostream& out, std::string& error) {
  // Splitting the list keeps the order within each kind, while every file comes before any
  // standard output.
  std::vector<OutputFile> named;
  for (const OutputFile& file : files)
    if (!IsStandardOutput(file.path)) named.push_back(file);
  if (!WriteOutputFiles(named, error)) return false;
  for (const OutputFile& file : files) {
    if (IsStandardOutput(file.path) && !WriteStandardOutput(out, file.content, error)) return false;
  }
  return true;
}

bool SaveNewFile(const std::string& folder, const std::string& stem, const std::string& extension,
                 const std::string& content, std::string& path, std::string& error) {
  std::string fault;
  if (!MakeFolders(folder, fault)) {
    error = folder + ": cannot be made: " + fault;
    return false;
  }
  std::string temporary;
  if (!WriteTemporary(JoinPath(folder, stem + extension), content, temporary, fault)) {
    error = JoinPath(folder, stem + extension) + ": cannot be written: " + fault;
    return false;
  }
  for (int number = 1; number <= MAX_NAME_TRIES; ++number) {
    // The first try has no number: "1_camera.txt", then "1_camera-2.txt", up to
    // "1_camera-100.txt".
    path = JoinPath(folder, stem) + (number == 1 ? std::string() : "-" + std::to_string(number)) + extension;
    bool taken = false;
    if (RenameFile(temporary, path, false, taken, fault)) return true;
    // A taken name leaves the temporary in place for the next number; any other fault ends the
    // search.
    if (!taken) break;
  }
  RemoveFile(temporary);
  // Here path holds the last name tried, the one that fault is about.
  error = path + ": cannot be written: " + fault;
  return false;
}
