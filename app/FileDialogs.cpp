/*
 * Runs the Windows open and save dialogs and hands their results back as plain strings.
 * ChooseFrameFiles lets the dialog fill one large buffer, which SplitSelectedFiles turns into full
 * paths. The map and report choosers differ only in the name, filter, extension and title they
 * pass to ChooseSaveFile. An empty result means there is nothing to open or save.
 */
#include "app/FileDialogs.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstdio>

namespace {

// Pairs of shown text and pattern, each ended by a null. The list ends at an empty string, made by
// the last written null and the literal's own terminator, so that last \0 must stay.
constexpr char K_FRAME_FILTER[] =
    "Frames (*.pgm;*.tif;*.tiff;*.png;*.bmp)\0*.pgm;*.tif;*.tiff;*.png;*.bmp\0"
    "PGM (*.pgm)\0*.pgm\0"
    "TIFF (*.tif;*.tiff)\0*.tif;*.tiff\0"
    "PNG (*.png)\0*.png\0"
    "BMP (*.bmp)\0*.bmp\0"
    "All files (*.*)\0*.*\0";

// Room for a few hundred frames' names in one choice.
constexpr std::size_t K_SELECTION_BUFFER = 1 << 16;

}  // namespace

std::vector<std::string> SplitSelectedFiles(const char* buffer, std::size_t size) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // An empty string ends the list; the size check ends it when the buffer is full to its last
  // byte.
  while (at < size && buffer[at] != '\0') {
    std::size_t end = at;
    while (end < size && buffer[end] != '\0') ++end;
    parts.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  // A single part is already a full path. Several are the folder and then bare names: "C:\f",
  // "a.png", "b.png" give "C:\f\a.png" and "C:\f\b.png".
  if (parts.size() <= 1) return parts;
  std::string folder = parts.front();
  // A drive's root such as "C:\" brings its own backslash.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::vector<std::string> files;
  for (std::size_t i = 1; i < parts.size(); ++i) files.push_back(folder + parts[i]);
  return files;
}

std::vector<std::string> ChooseFrameFiles(HWND owner, const char* title, std::string& folder, std::string& error) {
  // The dialog reads this buffer too: starting with a null, it proposes no file name.
  std::string buffer(K_SELECTION_BUFFER, '\0');
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = K_FRAME_FILTER;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = &buffer[0];
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = title;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags =
      OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameA(&ofn)) {
    // A plain cancel gives 0 here and leaves error as it was, so the caller shows no box for it.
    if (::CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
      error = "Too many files were chosen at once: add them in smaller groups.";
    }
    return {};
  }
  std::vector<std::string> files = SplitSelectedFiles(buffer.data(), buffer.size());
  // The files of one choice share a folder, so the first one's path tells it. After a cancel the
  // old folder stays.
  if (!files.empty()) folder = files.front().substr(0, files.front().find_last_of("\\/"));
  return files;
}

namespace {

std::string ChooseSaveFile(HWND owner, const char* name, const char* filter, const char* extension, const char* title) {
  char path[MAX_PATH + 1] = {};
  // The dialog takes its proposed name from the same buffer it writes the chosen path to.
  std::snprintf(path, sizeof(path), "%s", name);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof(path);
  ofn.lpstrDefExt = extension;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetSaveFileNameA(&ofn)) return std::string();
  return path;
}

}  // namespace

std::string ChooseMapFile(HWND owner) {
  return ChooseSaveFile(owner, "defect-map.svg", "SVG picture (*.svg)\0*.svg\0All files (*.*)\0*.*\0", "svg",
                        "Save map");
}

std::string ChooseReportFile(HWND owner) {
  return ChooseSaveFile(owner, "defect-report.html", "Web page (*.html)\0*.html\0All files (*.*)\0*.*\0", "html",
                        "Save report");
}
