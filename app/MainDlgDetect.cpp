// Camera detection: run from scratch on every link event.
#include <cstring>
#include <string>

#include "app/App.h"
#include "app/MainDlg.h"

void TAVLIN_CALL CameraEventProc(void* context, std::uint32_t, std::uint32_t, void*) {
  auto* dialog = static_cast<CMainDlg*>(context);
  HWND hWnd = dialog != nullptr ? dialog->GetSafeHwnd() : nullptr;
  if (hWnd != nullptr) ::PostMessageA(hWnd, WM_DETECT_CAMERA, 0, 0);
}

namespace {

// The label as the camera gives it: at most its 64 bytes, NUL or not.
std::string LabelOf(const CameraInfoRecord& record) {
  const void* nul = std::memchr(record.label, '\0', sizeof(record.label));
  const std::size_t length =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - record.label) : sizeof(record.label);
  return std::string(record.label, length);
}

}  // namespace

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

  CString status;
  if (count != 1) {
    status.Format("%u cameras found.%s", count, count > 1 ? "  Too many." : "");
    m_status.SetWindowText(status);
    return 0;
  }

  const std::string label = LabelOf(listed[0]);
  status.Format("%s found.\n", label.c_str());

  if ((listed[0].accessBits & AccessControl) == 0) {
    status += "Another program has locked this camera.";
    m_status.SetWindowText(status);
    return 0;
  }

  UniqueCameraHandle camera;
  if (library.OpenCamera(listed[0].cameraId, AccessObserve, camera) != STATUS_OK) {
    status += "Failed to communicate with the camera.";
    m_status.SetWindowText(status);
    return 0;
  }

  // A camera that cannot say that it masks defects is taken as one that
  // does not.
  std::uint32_t support = 0;
  if (library.ReadRegister(camera.Get(), REG_DEFECT_SUPPORT, support) != STATUS_OK ||
      (support & DEFECT_SUPPORT_MASKING) == 0) {
    status += "This camera does not have defect correction.";
    m_status.SetWindowText(status);
    return 0;
  }

  m_readButton.EnableWindow(TRUE);
  m_overwriteButton.EnableWindow(TRUE);
  m_eraseButton.EnableWindow(TRUE);
  m_status.SetWindowText(status);
  m_camera = listed[0];

  std::uint32_t capacity = 0;
  m_capacityUnits = library.ReadRegister(camera.Get(), REG_DEFECT_CAPACITY, capacity) == STATUS_OK ? capacity * 4u : 0;

  CString limits;
  limits.Format("Camera %s is limited to \n%u pixel / %u column / %u cluster mask entries or combination thereof",
                LabelOf(m_camera).c_str(), m_capacityUnits / 4, m_capacityUnits / 6, m_capacityUnits / 8);
  m_limits.SetWindowText(limits);

  std::uint32_t width = 0;
  m_sensorWidth = library.ReadRegister(camera.Get(), REG_SENSOR_WIDTH, width) == STATUS_OK
                      ? static_cast<std::int32_t>(width) : 0;
  std::uint32_t height = 0;
  m_sensorHeight = library.ReadRegister(camera.Get(), REG_SENSOR_HEIGHT, height) == STATUS_OK
                       ? static_cast<std::int32_t>(height) : 0;
  return 0;
}
