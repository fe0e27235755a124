// The find dialog's frame lists: files and folders added, removed and
// dropped, the dark frames' exposures, and the listed frames for a run.
#include "app/FindDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>

#include "app/FileDialogs.h"
#include "app/FrameRows.h"
#include "app/WindowText.h"
#include "app/resource.h"
#include "finder/frames/ExposureTime.h"

namespace {

// The box's text without the blanks around it.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  // For " 5 ms " the first kept character is at 1 and the last at 4, so 4 - 1 + 1 = 4 characters
  // stay.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string> CFindDlg::ListedFiles(const CListBox& list) const {
  std::vector<std::string> files;
  for (int i = 0; i < list.GetCount(); ++i) files.push_back(FramePath(list.GetText(i)));
  return files;
}

bool CFindDlg::Listed(const std::string& path) const {
  // A dark row may hold an exposure column; SplitDarkRow reads either kind of row.
  for (const CListBox* list : {&m_darkList, &m_flatList}) {
    for (int i = 0; i < list->GetCount(); ++i) {
      // Compared without regard to case, as Windows treats file names. Both lists are searched, so
      // a frame listed as a dark is refused as a flat too.
      if (::lstrcmpiA(SplitDarkRow(list->GetText(i)).path.c_str(), path.c_str()) == 0) return true;
    }
  }
  return false;
}

void CFindDlg::AddPath(CListBox& list, const std::string& path, std::vector<std::string>& repeated) {
  // A folder brings its frame files, in the order of their names. A frame
  // listed already is refused here, where the user still knows what was added.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  const auto add = [&](const std::string& file) {
    if (Listed(file)) {
      repeated.push_back(file);
      return;
    }
    list.AddString((&list == &m_darkList ? DarkRow(file, "") : FrameRow(file)).c_str());
  };
  // A path whose attributes cannot be read is listed like a file, not dropped silently.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    add(path);
    return;
  }
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Subfolders are not entered; this also passes over "." and "..".
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = found.cFileName;
    const std::size_t dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // Lowered so that "A.TIF" is taken as well. tolower needs a value in unsigned char's range,
    // hence the inner cast.
    for (char& c : extension) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
    if (extension == "pgm" || extension == "tif" || extension == "tiff" || extension == "png" || extension == "bmp") {
      names.push_back(name);
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  // The search promises no order of names. This sort goes character by character: "f10.png" comes
  // before "f2.png".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) add(path + "\\" + name);
}

void CFindDlg::TellRepeated(const std::vector<std::string>& repeated) {
  if (repeated.empty()) return;
  std::string text = repeated.size() == 1 ? "This frame is listed already and was not added again:"
                                          : "These frames are listed already and were not added again:";
  // Keeps the box to a readable height: of 12 repeated frames, 10 are named and "and 2 more."
  // follows.
  constexpr std::size_t K_NAMED = 10;
  for (std::size_t i = 0; i < repeated.size() && i < K_NAMED; ++i) text += "\n" + repeated[i];
  if (repeated.size() > K_NAMED) text += "\nand " + std::to_string(repeated.size() - K_NAMED) + " more.";
  Box(text, MB_OK | MB_ICONWARNING);
}

void CFindDlg::ShowCounts() {
  const auto count = [](const CListBox& list, const char* kind) {
    const int n = list.GetCount();
    return std::to_string(n) + " " + kind + (n == 1 ? " frame" : " frames");
  };
  ::SetDlgItemTextA(m_hWnd, IDC_FIND_DARK_COUNT, count(m_darkList, "dark").c_str());
  ::SetDlgItemTextA(m_hWnd, IDC_FIND_FLAT_COUNT, count(m_flatList, "flat").c_str());
  FitListExtent(m_darkList, K_DARK_TAB_STOPS, static_cast<int>(std::size(K_DARK_TAB_STOPS)));
  FitListExtent(m_flatList, K_FLAT_TAB_STOPS, static_cast<int>(std::size(K_FLAT_TAB_STOPS)));
}

void CFindDlg::FitListExtent(const CListBox& list, const int* stops, int count) {
  HDC dc = ::GetDC(list.m_hWnd);
  if (dc == nullptr) return;
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageA(list.m_hWnd, WM_GETFONT, 0, 0));
  // A fresh device context has the system's default font; the rows must be measured in the list's
  // own, or the width would not match what is drawn.
  const HGDIOBJ previous = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  std::vector<int> pixels;
  for (int i = 0; i < count; ++i) {
    // The stops are in dialog units, as the list takes them, while the text measurement needs
    // pixels. The stop travels in the rectangle's right edge.
    RECT stop{0, 0, stops[i], 0};
    ::MapDialogRect(m_hWnd, &stop);
    pixels.push_back(stop.right);
  }
  int widest = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const std::string row = list.GetText(i);
    const DWORD extent = ::GetTabbedTextExtentA(dc, row.c_str(), static_cast<int>(row.size()), count, pixels.data());
    // The low word is the width, the high word the height.
    widest = std::max(widest, static_cast<int>(LOWORD(extent)));
  }
  if (previous != nullptr) ::SelectObject(dc, previous);
  ::ReleaseDC(list.m_hWnd, dc);
  // A few pixels past the last character, so its end is in view.
  ::SendMessageA(list.m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
}

void CFindDlg::AddFiles(CListBox& list, const char* title) {
  std::string error;
  std::vector<std::string> repeated;
  // Each list opens where its own frames were last chosen.
  std::string& folder = &list == &m_darkList ? m_darkFolder : m_flatFolder;
  // The dialog runs once, before the loop, and changes folder in place, so the list's next Add
  // opens where these files were.
  for (const std::string& file : ChooseFrameFiles(m_hWnd, title, folder, error)) AddPath(list, file, repeated);
  ShowCounts();
  OnInputsChanged();
  if (!error.empty()) Box(error, MB_OK | MB_ICONWARNING);
  TellRepeated(repeated);
}

void CFindDlg::OnSetExposure() {
  const std::string text = Trimmed(WindowText(m_darkExposure));
  double seconds = 0;
  // The parsed seconds are dropped: the row keeps the text as typed, and ReadDarkFrames parses it
  // again for the run. A blank box passes, and clears the exposure of the selected rows.
  if (!text.empty() && !ParseExposureTime(text, seconds)) {
    ShowError("The exposure needs " + std::string(EXPOSURE_TIME_FORM) + ", not \"" + text + "\".");
    return;
  }
  // Read once before the loop, since replacing a row takes its selection away and the answer could
  // change midway.
  const bool selected = m_darkList.GetSelCount() > 0;
  for (int i = 0; i < m_darkList.GetCount(); ++i) {
    const DarkRowParts row = SplitDarkRow(m_darkList.GetText(i));
    // With a selection, the unselected rows are skipped; without one, the rows that have an
    // exposure already.
    if (selected ? !m_darkList.GetSel(i) : !row.exposure.empty()) continue;
    // A list box cannot change a row's text, so the row is deleted and put back at the same index.
    // The count is the same again before the next i.
    m_darkList.DeleteString(i);
    m_darkList.InsertString(i, DarkRow(row.path, text).c_str());
    // The new row starts unselected; selecting it again lets the user correct the time without
    // choosing the frames anew.
    if (selected) m_darkList.SetSel(i);
  }
  OnInputsChanged();
}

bool CFindDlg::ReadDarkFrames(FindRequest& request, std::string& error) const {
  const auto exposureRefusal = [](const std::string& what, const std::string& text) {
    return what + " needs " + EXPOSURE_TIME_FORM + ", not \"" + text + "\".";
  };
  for (int i = 0; i < m_darkList.GetCount(); ++i) {
    const DarkRowParts row = SplitDarkRow(m_darkList.GetText(i));
    // Darks without a stated exposure go into one plain list, the others into a group for each
    // exposure.
    if (row.exposure.empty()) {
      request.darkPaths.push_back(row.path);
      continue;
    }
    double seconds = 0;
    if (!ParseExposureTime(row.exposure, seconds)) {
      error = exposureRefusal("The exposure", row.exposure);
      return false;
    }
    // Grouped by the parsed value, not the text: two spellings that parse to the same number share
    // a group. Groups stand in the order their first frame is listed.
    auto group = std::find_if(request.darkGroups.begin(), request.darkGroups.end(),
                              [&](const DarkGroup& g) { return g.exposure == seconds; });
    // Adding a group can invalidate iterators, so the one insert returns is used from here on.
    if (group == request.darkGroups.end()) group = request.darkGroups.insert(group, DarkGroup{seconds, {}});
    group->paths.push_back(row.path);
  }
  const std::string use = Trimmed(WindowText(m_useExposure));
  // A blank box leaves request.use.exposure at the value it came with.
  if (!use.empty() && !ParseExposureTime(use, request.use.exposure)) {
    error = exposureRefusal("The exposure of use", use);
    return false;
  }
  return true;
}

void CFindDlg::RemoveSelected(CListBox& list) {
  // From the end, because a deletion moves the later rows up: going forward, deleting row 2 would
  // put old row 3 at 2 and skip it.
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    if (list.GetSel(i)) list.DeleteString(i);
  }
  ShowCounts();
  OnInputsChanged();
}

LRESULT CFindDlg::OnDropFiles(WPARAM wParam, LPARAM) {
  const auto drop = reinterpret_cast<HDROP>(wParam);
  POINT point{};
  ::DragQueryPoint(drop, &point);
  // Files dropped on the flat list join it; anywhere else they are darks.
  RECT flat{};
  ::GetWindowRect(m_flatList.m_hWnd, &flat);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&flat), 2);
  // Both are in the dialog's client coordinates by now: the drop point came so, and the list's
  // screen rectangle was mapped to them.
  CListBox& list = ::PtInRect(&flat, point) ? m_flatList : m_darkList;
  // The index 0xFFFFFFFF asks for the number of files.
  const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> repeated;
  for (UINT i = 0; i < count; ++i) {
    // Without a buffer the call gives the length, not counting the ending null. A path of 12
    // characters gets 13 bytes and is then cut back to the 12 copied.
    const UINT length = ::DragQueryFileA(drop, i, nullptr, 0);
    std::string path(length + 1, '\0');
    path.resize(::DragQueryFileA(drop, i, &path[0], length + 1));
    AddPath(list, path, repeated);
  }
  ::DragFinish(drop);
  ShowCounts();
  OnInputsChanged();
  // Told last: the box waits for the user, and by then the drop is released and the lists and
  // counts are up to date.
  TellRepeated(repeated);
  return 0;
}
