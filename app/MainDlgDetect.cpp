// Camera detection: run from scratch on every link event.
#include <string>

#include "app/LinkEventMessage.h"
#include "app/MainDlg.h"
#include "camera/CameraListing.h"
#include "defects/CapacityText.h"

// Only posts a message, so the callback returns without waiting for a detection; a null context or
// a dialog without a window is ignored.
void TAVLIN_CALL CameraEventProc(void* context, std::uint32_t, std::uint32_t, void*) {
  auto* dialog = static_cast<CMainDlg*>(context);
  HWND hWnd = dialog != nullptr ? dialog->GetSafeHwnd() : nullptr;
  if (hWnd != nullptr) ::PostMessageA(hWnd, WM_DETECT_CAMERA, 0, 0);
}

LRESULT CMainDlg::OnDetectCamera(WPARAM, LPARAM) {
  // Disabled before detecting, so both early returns below leave the commands off. They come back
  // on only for a usable camera.
  m_readButton.EnableWindow(FALSE);
  m_overwriteButton.EnableWindow(FALSE);
  m_eraseButton.EnableWindow(FALSE);
  std::string status;
  const bool usable = m_detected.Redetect(status);
  if (status.empty()) return 0;  // the library is not started
  m_status.SetWindowText(status.c_str());
  // The status text already tells why no camera can be used; the limits text is left alone.
  if (!usable) return 0;

  m_readButton.EnableWindow(TRUE);
  m_overwriteButton.EnableWindow(TRUE);
  m_eraseButton.EnableWindow(TRUE);

  CString text;
  text.Format("Camera %s is limited to \n%s mask entries or combination thereof",
              CameraLabel(m_detected.Camera()).c_str(), CapacityShapesText(m_detected.Limits().capacityUnits).c_str());
  m_limits.SetWindowText(text);
  return 0;
}
