// A frame list's row: the file's name, a tab, and its folder, so that the
// name stays in view however long the path (the folder is a second column).
#pragma once

#include <string>

inline std::string FrameRow(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return path;
  return path.substr(slash + 1) + "\t" + path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

inline std::string FramePath(const std::string& row) {
  const std::size_t tab = row.find('\t');
  if (tab == std::string::npos) return row;
  std::string folder = row.substr(tab + 1);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + row.substr(0, tab);
}

// A dark frame's row holds the exposure stated for it as a column between
// the name and the folder, empty when none is.
inline std::string DarkRow(const std::string& path, const std::string& exposure) {
  const std::string row = FrameRow(path);
  const std::size_t tab = row.find('\t');
  if (tab == std::string::npos) return row + "\t" + exposure + "\t";
  return row.substr(0, tab) + "\t" + exposure + row.substr(tab);
}

struct DarkRowParts {
  std::string path;
  std::string exposure;  // as the user wrote it; empty when none is stated
};

// A row without the exposure column (a frame's row) states none.
inline DarkRowParts SplitDarkRow(const std::string& row) {
  const std::size_t first = row.find('\t');
  const std::size_t second = first == std::string::npos ? first : row.find('\t', first + 1);
  if (second == std::string::npos) return {FramePath(row), ""};
  return {FramePath(row.substr(0, first) + row.substr(second)), row.substr(first + 1, second - first - 1)};
}
