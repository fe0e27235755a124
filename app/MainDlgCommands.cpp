// The three table commands. Each opens the camera only for the steps that
// need it; a failure after an open is shown before the camera is closed.
#include <string>

#include "app/MainDlg.h"
#include "camera/CameraMessages.h"
#include "camera/CameraTable.h"
#include "camera/DefectTableImage.h"
#include "ctl/TableBackup.h"
#include "defects/DefectListText.h"

namespace {

constexpr char K_CAMERA_ERROR_CAPTION[] = "Camera Error";
constexpr char K_OVERWRITE_QUESTION[] =
    "The new defect table will overwrite the existing table.\n\n"
    "To append to existing defect table, click Cancel, perform Read operation, append new entries, then "
    "overwrite the table.\n\n"
    "To overwrite the table, click OK.";

}  // namespace

void CMainDlg::OnBnClickedRead() {
  if (FindDialogOpen()) return;
  BeginWaitCursor();
  DoRead();
  EndWaitCursor();
}

void CMainDlg::OnBnClickedOverwrite() {
  if (FindDialogOpen()) return;
  BeginWaitCursor();
  DoOverwrite();
  EndWaitCursor();
}

void CMainDlg::OnBnClickedErase() {
  if (FindDialogOpen()) return;
  BeginWaitCursor();
  DoErase();
  EndWaitCursor();
}

void CMainDlg::ShowCommunicationFailure() {
  MessageBox(COMMUNICATION_FAILURE_TEXT, K_CAMERA_ERROR_CAPTION, MB_OK | MB_ICONERROR);
}

bool CMainDlg::OpenCameraForCommand(std::uint32_t cameraId, std::uint32_t accessMode, UniqueCameraHandle& camera) {
  if (m_detected.Library()->OpenCamera(cameraId, accessMode, camera) == STATUS_OK) return true;
  ShowCommunicationFailure();
  return false;
}

bool CMainDlg::StillTheCamera(const FindCamera& confirmed) {
  // The same id is not enough: a camera of another sensor or capacity may
  // come back under it, and the lines were checked against the limits.
  const std::optional<FindCamera> now = m_detected.UsableCamera();
  if (now && SameCamera(*now, confirmed)) return true;
  ShowCommunicationFailure();
  return false;
}

bool CMainDlg::BackUpCameraTable(const FindCamera& camera, std::string& savedTo) {
  savedTo.clear();
  DefectTable current;
  {
    UniqueCameraHandle handle;
    if (!ReadCameraTable(*m_detected.Library(), camera.cameraId, handle, current)) {
      ShowCommunicationFailure();
      return false;
    }
  }
  if (current.Empty()) return true;  // nothing to lose
  std::string folder, error;
  if (!DefaultBackupFolder(folder)) {
    error = "LOCALAPPDATA is not set";
  } else if (SaveTableBackup(camera.cameraId, camera.label, current, folder, savedTo, error)) {
    return true;
  }
  MessageBox(("The camera's table could not be backed up: " + error + ". Nothing was changed.").c_str(),
             K_CAMERA_ERROR_CAPTION, MB_OK | MB_ICONERROR);
  return false;
}

void CMainDlg::ShowTableChanged(const char* done, const std::string& savedTo) {
  std::string text =
      std::string(done) + (savedTo.empty() ? " The camera's table was empty." : " Old table saved to " + savedTo + ".");
  m_status.SetWindowText(text.c_str());
}

void CMainDlg::DoRead() {
  if (m_detected.Library() == nullptr) return;
  const CameraLibrary& library = *m_detected.Library();

  UniqueCameraHandle camera;
  if (!OpenCameraForCommand(m_detected.Camera().cameraId, AccessObserve, camera)) return;
  DefectTable table;
  if (!ReadDefectTable(library, camera.Get(), table)) {
    ShowCommunicationFailure();
    return;
  }

  // The whole table in one replacement: line by line takes seconds on a
  // large table. Not undoable: the old text is gone for good.
  const std::string text = FormatDefectList(table);
  m_defectEdit.SetSel(0, -1);
  m_defectEdit.ReplaceSel(text.c_str(), FALSE);
  m_defectEdit.SetSel(0, 0);
}

void CMainDlg::DoOverwrite() {
  if (m_detected.Library() == nullptr) return;
  const CameraLibrary& library = *m_detected.Library();

  DefectTable table;
  if (!ParseDefectList(table)) return;
  if (table.Empty()) return;

  // The lines were checked against this camera's limits: write no other.
  const std::optional<FindCamera> confirmed = m_detected.UsableCamera();
  if (!confirmed) return;
  const std::uint32_t cameraId = confirmed->cameraId;
  std::uint32_t storedCount = 0;
  {
    UniqueCameraHandle camera;
    if (!OpenCameraForCommand(cameraId, AccessControl, camera)) return;
    if (library.ReadRegister(camera.Get(), REG_DEFECT_COUNT, storedCount) != STATUS_OK) {
      ShowCommunicationFailure();
      return;
    }
  }

  if (storedCount != 0 && MessageBox(K_OVERWRITE_QUESTION, "Overwrite defect table",
                                     MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
    return;
  }

  // A detection while the question was up may have found another camera (or
  // none).
  if (!StillTheCamera(*confirmed)) return;
  // The entries the table replaces are saved first; an empty camera has none.
  std::string savedTo;
  if (storedCount != 0 && !BackUpCameraTable(*confirmed, savedTo)) return;
  UniqueCameraHandle camera;
  if (!OpenCameraForCommand(cameraId, AccessControl, camera)) return;
  const std::uint32_t status = WriteDefectTable(library, camera.Get(), table);
  if (status != STATUS_OK) {
    MessageBox(WriteFailureText(status), K_CAMERA_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  ShowTableChanged("Table written.", savedTo);
}

void CMainDlg::DoErase() {
  if (m_detected.Library() == nullptr) return;
  const CameraLibrary& library = *m_detected.Library();

  // The camera the user confirmed erasing: no other is erased.
  const std::optional<FindCamera> confirmed = m_detected.UsableCamera();
  if (!confirmed) return;
  if (MessageBox("Confirm erase operation.", "Erase defect table", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
      IDYES) {
    return;
  }
  if (!StillTheCamera(*confirmed)) return;
  std::string savedTo;
  if (!BackUpCameraTable(*confirmed, savedTo)) return;

  {
    UniqueCameraHandle camera;
    if (!OpenCameraForCommand(confirmed->cameraId, AccessControl, camera)) return;
    if (!EraseDefectTable(library, camera.Get())) {
      ShowCommunicationFailure();
    } else {
      ShowTableChanged("Table erased.", savedTo);
    }
  }
  m_defectEdit.Clear();
}
