// The find dialog's result: its phase line, and the table, map and report
// of the last run to use, save or open.
#include "app/FindDlg.h"

#include <shellapi.h>

#include <fstream>
#include <iterator>

#include "app/FileDialogs.h"
#include "ctl/CameraTableTransfers.h"
#include "defects/CapacityText.h"
#include "finder/analysis/Detections.h"
#include "output/OutputFiles.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// An entry as the box's line, quoted, without its line break.
std::string QuotedEntryText(const DefectEntry& entry) { return "\"" + EntryText(entry) + "\""; }

// The first few, and how many more: a question stays readable.
std::string ListText(const std::vector<std::string>& lines) {
  constexpr std::size_t K_SHOWN = 5;
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < K_SHOWN; ++i) text += (i == 0 ? "" : ", ") + lines[i];
  if (lines.size() > K_SHOWN) text += " and " + std::to_string(lines.size() - K_SHOWN) + " more";
  return text;
}

std::string EntriesText(const DefectTable& table) {
  return std::to_string(table.Count()) + (table.Count() == 1 ? " entry" : " entries");
}

std::string SensorText(const DefectLimits& limits) {
  return std::to_string(limits.sensorWidth) + " x " + std::to_string(limits.sensorHeight) + " pixels";
}

}  // namespace

void CFindDlg::ClearResult() {
  m_foundTable.clear();
  m_foundEntries.Clear();
  m_keptTable.reset();
  m_haveResult = false;
  m_resultCamera.reset();
  m_summary.SetWindowText("");
  m_longest.SetWindowText("");
  m_phase.SetWindowText("");
  m_progress.SetPos(0);
  m_useButton.EnableWindow(FALSE);
  m_saveMapButton.EnableWindow(FALSE);
  m_openReportButton.EnableWindow(FALSE);
  m_saveReportButton.EnableWindow(FALSE);
}

bool CFindDlg::ResultCurrent() const {
  if (!m_haveResult) return false;
  const FindSettings now = CurrentInputs();
  return now.darkRows == m_resultInputs.darkRows && now.flatRows == m_resultInputs.flatRows &&
         now.colourChoice == m_resultInputs.colourChoice && now.sigmaText == m_resultInputs.sigmaText &&
         now.useExposureText == m_resultInputs.useExposureText;
}

void CFindDlg::OnInputsChanged() {
  if (m_hWnd == nullptr || !m_haveResult || m_worker.Running()) return;
  ShowResultPhase();
}

void CFindDlg::ShowResultPhase() {
  // A result of other frames or settings stays in view, but is not to be used.
  const bool current = ResultCurrent();
  m_useButton.EnableWindow(current);
  m_saveMapButton.EnableWindow(current);
  m_openReportButton.EnableWindow(current);
  if (!current) {
    m_phase.SetWindowText("Out of date: the frames or settings changed. Find again.");
    return;
  }
  const std::optional<FindCamera> now = m_cameras.UsableCamera();
  if (!m_resultCamera || (now && SameCamera(*now, *m_resultCamera))) {
    m_phase.SetWindowText("Done.");
    return;
  }
  // Without a usable camera, the camera there (if any) and why it cannot take the table.
  const std::string after = now ? ", no longer connected." : ". " + m_cameras.UnusableWhy();
  m_phase.SetWindowText(("Done, for camera " + m_resultCamera->label + after).c_str());
}

void CFindDlg::OnUseTable() {
  if (m_worker.Running() || !m_haveResult) return;
  // Rows may change without a word to the dialog (another program's message).
  if (!ResultCurrent()) {
    ShowResultPhase();
    return;
  }
  // Each answer holds for the camera it was asked about: when another is
  // usable once the question is answered, the check is made again for it.
  for (;;) {
    const std::optional<FindCamera> asked = m_cameras.UsableCamera();
    std::string question;
    switch (CheckUse(asked, question)) {
      case UseCheck::Use:
        m_chosenTable = m_foundTable;
        EndWith(IDOK);
        return;
      case UseCheck::Stop:
        return;
      case UseCheck::Ask:
        break;
    }
    if (Box(question + "\n\nUse this table anyway?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    if (m_hWnd == nullptr || !m_haveResult || !ResultCurrent()) return;
    const std::optional<FindCamera> now = m_cameras.UsableCamera();
    if (now.has_value() == asked.has_value() && (!now || SameCamera(*now, *asked))) {
      m_chosenTable = m_foundTable;
      EndWith(IDOK);
      return;
    }
  }
}

CFindDlg::UseCheck CFindDlg::CheckUse(const std::optional<FindCamera>& now, std::string& question) {
  // Without a usable camera there is no table to lose: Overwrite checks the lines again.
  if (!now && !m_resultCamera) return UseCheck::Use;
  if (m_resultCamera) {
    const FindCamera& foundFor = *m_resultCamera;
    const std::string was = "This table was found for camera " + foundFor.label + " (" + SensorText(foundFor.limits) +
                            ") and keeps that camera's table.";
    if (!now) {
      question = was + "\n\n" + m_cameras.UnusableWhy();
      return UseCheck::Ask;
    }
    if (now->limits.sensorWidth != foundFor.limits.sensorWidth ||
        now->limits.sensorHeight != foundFor.limits.sensorHeight) {
      ShowError(was + " Camera " + now->label + " has a sensor of " + SensorText(now->limits) +
                ": find its defects in its own frames.");
      return UseCheck::Stop;
    }
  }
  // A camera is usable: what it holds now is read again, and whatever the
  // table would drop of it is named before the table goes in.
  DefectTable held;
  std::string error;
  if (!m_cameras.CameraTableReader(*now)(held, error)) {
    ShowError(error);
    return UseCheck::Stop;
  }
  if (m_resultCamera && SameCamera(*now, *m_resultCamera)) {
    if (m_keptTable && FirstTableDifference(*m_keptTable, held).empty()) return UseCheck::Use;
    question = "The table of camera " + now->label + " changed after Find: it holds " + EntriesText(held) +
               ", the run kept " + (m_keptTable ? EntriesText(*m_keptTable) : std::string("none")) + "." +
               LeftOutText(held);
    return UseCheck::Ask;
  }
  if (m_resultCamera) {
    const FindCamera& foundFor = *m_resultCamera;
    std::string connected = "Camera " + now->label + " is connected now";
    // The same name may come back with other room: the capacity tells them apart.
    if (now->limits.capacityUnits != foundFor.limits.capacityUnits) {
      connected += ", with room for " + CapacityShapesText(now->limits.capacityUnits) +
                   " entries (the table was found for room for " + CapacityShapesText(foundFor.limits.capacityUnits) +
                   " entries)";
    }
    question = "This table was found for camera " + foundFor.label + " (" + SensorText(foundFor.limits) +
               ") and keeps that camera's table.\n\n" + connected + "." + LeftOutText(held);
    return UseCheck::Ask;
  }
  // Found from the frames alone: neither the camera's entries nor its sensor were known.
  const std::string beyond = EntriesBeyond(now->limits);
  const std::string leftOut = LeftOutText(held);
  if (beyond.empty() && leftOut.empty()) return UseCheck::Use;
  question = "This table was found without a camera, from the frames alone.\n\nCamera " + now->label + " (" +
             SensorText(now->limits) + ") is connected now." + beyond + leftOut;
  return UseCheck::Ask;
}

std::string CFindDlg::LeftOutText(const DefectTable& held) const {
  std::vector<std::string> lines;
  for (const auto& [key, entry] : held) {
    bool kept = false;
    for (const auto& [foundKey, found] : m_foundEntries) {
      if (found.x <= entry.x && found.y <= entry.y && entry.x + entry.width <= found.x + found.width &&
          entry.y + entry.height <= found.y + found.height) {
        kept = true;
        break;
      }
    }
    if (!kept) lines.push_back(QuotedEntryText(entry));
  }
  if (lines.empty()) return std::string();
  return " It holds " + std::to_string(lines.size()) + (lines.size() == 1 ? " entry" : " entries") +
         " this table leaves out: " + ListText(lines) + ".";
}

std::string CFindDlg::EntriesBeyond(const DefectLimits& limits) const {
  std::vector<std::string> lines;
  for (const auto& [key, entry] : m_foundEntries) {
    if (entry.x + entry.width > limits.sensorWidth || entry.y + entry.height > limits.sensorHeight) {
      lines.push_back(QuotedEntryText(entry));
    }
  }
  if (lines.empty()) return std::string();
  return " " + std::to_string(lines.size()) + (lines.size() == 1 ? " entry lies" : " entries lie") +
         " outside its sensor: " + ListText(lines) + ".";
}

void CFindDlg::SaveRunFile(const std::string& from, const std::string& what, std::string (*choose)(HWND)) {
  std::string text;
  if (!ReadWholeFile(from, text)) {
    ShowError("The " + what + " of the last run is gone from " + from + ".");
    return;
  }
  const std::string path = choose(m_hWnd);
  KeepOwnerDisabled();
  if (path.empty()) return;
  std::string error;
  if (!WriteOutputFiles({{path, text}}, error)) ShowError(error);
}

void CFindDlg::OnSaveMap() { SaveRunFile(m_mapPath, "map", &ChooseMapFile); }

void CFindDlg::OnSaveReport() { SaveRunFile(m_reportPath, "report", &ChooseReportFile); }

void CFindDlg::OnOpenReport() {
  // In the user's browser: whatever opens .html files.
  const auto opened =
      reinterpret_cast<INT_PTR>(::ShellExecuteA(m_hWnd, "open", m_reportPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (opened > 32) return;
  if (Box("No program opened the report " + m_reportPath + ".\n\nSave it, to open it where you read web pages?",
          MB_YESNO | MB_ICONWARNING) == IDYES) {
    OnSaveReport();
  }
}
