// Camera detection: run from scratch on every link event.
#include <cstring>
#include <string>

#include "app/App.h"
#include "app/MainDlg.h"
#include "camera/CameraCheck.h"
#include "camera/CameraListing.h"
#include "camera/CameraMessages.h"
#include "defects/CapacityText.h"

void TAVLIN_CALL CameraEventProc(void* context, std::uint32_t, std::uint32_t, void*) {
  auto* dialog = static_cast<CMainDlg*>(context);
  HWND hWnd = dialog != nullptr ? dialog->GetSafeHwnd() : nullptr;
  if (hWnd != nullptr) ::PostMessageA(hWnd, WM_DETECT_CAMERA, 0, 0);
}

LRESULT CMainDlg::OnDetectCamera(WPARAM, LPARAM) {
  m_readButton.EnableWindow(FALSE);
  m_overwriteButton.EnableWindow(FALSE);
  m_eraseButton.EnableWindow(FALSE);
  std::memset(&m_camera, 0, sizeof(m_camera));
  if (!m_cameraLibrary) return 0;
  const CameraLibrary& library = m_cameraLibrary->Library();

  CameraInfoRecord listed[1] = {};
  std::uint32_t count = 0;
  library.ListCameras(listed, 1, count);

  if (count != 1) {
    m_status.SetWindowText(CameraCountText(count).c_str());
    return 0;
  }

  std::string status = CameraFoundText(CameraLabel(listed[0]));
  DefectLimits limits{0, 0, 0};
  const CameraCheck check = CheckCamera(library, listed[0], limits);
  if (check != CameraCheck::Ready) {
    status += CameraCheckText(check);
    m_status.SetWindowText(status.c_str());
    return 0;
  }

  m_readButton.EnableWindow(TRUE);
  m_overwriteButton.EnableWindow(TRUE);
  m_eraseButton.EnableWindow(TRUE);
  m_status.SetWindowText(status.c_str());
  m_camera = listed[0];
  m_capacityUnits = limits.capacityUnits;
  m_sensorWidth = limits.sensorWidth;
  m_sensorHeight = limits.sensorHeight;

  CString text;
  text.Format("Camera %s is limited to \n%s mask entries or combination thereof", CameraLabel(m_camera).c_str(),
              CapacityShapesText(m_capacityUnits).c_str());
  m_limits.SetWindowText(text);
  return 0;
}
