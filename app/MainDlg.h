// The main dialog: the defect list, the camera's limits and status, and the
// three table commands.
#pragma once

#include <cstdint>
#include <optional>

#include "app/DetectedCamera.h"
#include "app/FindDlg.h"
#include "camera/CameraAbi.h"
#include "defects/DefectTable.h"
#include "framework/AfxControls.h"
#include "framework/AfxDialog.h"

class CMainDlg : public CDialog {
 public:
  CMainDlg();
  ~CMainDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnDestroy();
  void OnSysCommand(UINT id, LPARAM lParam);
  LRESULT OnDetectCamera(WPARAM wParam, LPARAM lParam);
  // A link event: the detection, then the find dialog when it is open.
  LRESULT OnLinkEvent(WPARAM wParam, LPARAM lParam);
  // Not while the find dialog is open: its result would be lost.
  void OnCancel() override;
  void OnOK() override;
  void OnBnClickedRead();
  void OnBnClickedOverwrite();
  void OnBnClickedErase();

  DECLARE_MESSAGE_MAP()

 private:
  void DoRead();
  void DoOverwrite();
  void DoErase();
  void DoFindDefects();
  // True while a find dialog is open, or closed but still stopping its run
  // (then told: the camera is not free yet).
  bool FindDialogOpen();
  void AddFindToSystemMenu();
  bool ParseDefectList(DefectTable& table);
  void ReportLineError(int line, int length, const char* message, const char* caption);
  void ShowCommunicationFailure();
  // Opens the camera for a command's step; tells the user when it cannot.
  bool OpenCameraForCommand(std::uint32_t cameraId, std::uint32_t accessMode, UniqueCameraHandle& camera);
  // False, told to the user, when the detected camera is no longer that one
  // with the same sensor and capacity.
  bool StillTheCamera(const FindCamera& confirmed);
  // Saves the camera's table before a command replaces it; `savedTo` is the
  // file, "" when the table was empty. False, told, when it cannot: then
  // nothing may change.
  bool BackUpCameraTable(const FindCamera& camera, std::string& savedTo);
  // The status line after a write or an erase: done, and where the old table went.
  void ShowTableChanged(const char* done, const std::string& savedTo);

  CStatic m_status;
  CStatic m_limits;
  CEdit m_defectEdit;
  CButton m_overwriteButton;
  CButton m_readButton;
  CButton m_eraseButton;
  HICON m_hIcon;
  // The library, and the camera the commands and the find dialog use.
  DetectedCamera m_detected;
  // The find dialog while it is open: the main dialog stays disabled and
  // runs no command meanwhile.
  CFindDlg* m_findDlg = nullptr;
  bool m_closeAfterFind = false;  // closed while a closed find dialog's run was stopping
  // Its lists and settings, from one opening to the next.
  FindSettings m_findSettings;

  friend void TAVLIN_CALL CameraEventProc(void* context, std::uint32_t eventKind, std::uint32_t cameraId,
                                          void* reserved);
};

// Link-event callback; may run on the library's thread, so it only posts.
void TAVLIN_CALL CameraEventProc(void* context, std::uint32_t eventKind, std::uint32_t cameraId, void* reserved);
