// The find dialog's result: its phase line, and the table, map and report
// of the last run to use, save or open.
#include "app/FindDlg.h"

#include <shellapi.h>

#include <fstream>
#include <iterator>

#include "app/FileDialogs.h"
#include "output/OutputFiles.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

std::string SensorText(const DefectLimits& limits) {
  return std::to_string(limits.sensorWidth) + " x " + std::to_string(limits.sensorHeight) + " pixels";
}

}  // namespace

void CFindDlg::ClearResult() {
  m_foundTable.clear();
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
  if (!current) {
    m_phase.SetWindowText("Out of date: the frames or settings changed. Find again.");
    return;
  }
  const std::optional<FindCamera> now = m_cameras.UsableCamera();
  if (!m_resultCamera || (now && SameCamera(*now, *m_resultCamera))) {
    m_phase.SetWindowText("Done.");
    return;
  }
  m_phase.SetWindowText(("Done, for camera " + m_resultCamera->label + ", no longer connected.").c_str());
}

void CFindDlg::OnUseTable() {
  if (m_worker.Running() || !m_haveResult) return;
  // Rows may change without a word to the dialog (another program's message).
  if (!ResultCurrent()) {
    ShowResultPhase();
    return;
  }
  // The table keeps the entries of the camera it was found for, and its
  // lines fit that sensor: another camera gets it only when the user says so.
  if (m_resultCamera) {
    const FindCamera& foundFor = *m_resultCamera;
    const std::optional<FindCamera> now = m_cameras.UsableCamera();
    if (!now || !SameCamera(*now, foundFor)) {
      const std::string was = "This table was found for camera " + foundFor.label + " (" + SensorText(foundFor.limits) +
                              ") and keeps that camera's table.";
      if (now && (now->limits.sensorWidth != foundFor.limits.sensorWidth ||
                  now->limits.sensorHeight != foundFor.limits.sensorHeight)) {
        ShowError(was + " Camera " + now->label + " has a sensor of " + SensorText(now->limits) +
                  ": find its defects in its own frames.");
        return;
      }
      const std::string connected =
          now ? "Camera " + now->label + " is connected now." : std::string("No usable camera is connected now.");
      if (Box(was + "\n\n" + connected + "\n\nUse this table anyway?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
          IDYES) {
        return;
      }
    }
  }
  m_chosenTable = m_foundTable;
  EndWith(IDOK);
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
