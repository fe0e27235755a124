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
