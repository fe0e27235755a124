/*
 * Runs the main dialog's life from start to end: it binds the controls, starts the camera library,
 * subscribes to link events, and undoes this when the window is destroyed. Link events arrive as a
 * registered message, which the map routes to OnLinkEvent beside the button commands. A minimized
 * window paints its own icon.
 */
#include "app/MainDlg.h"

#include "app/IconPosition.h"
#include "app/LinkEventMessage.h"
#include "app/resource.h"
#include "framework/AfxPaintDC.h"

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_READ, &CMainDlg::OnBnClickedRead)
  ON_BN_CLICKED(IDC_OVERWRITE, &CMainDlg::OnBnClickedOverwrite)
  ON_BN_CLICKED(IDC_ERASE, &CMainDlg::OnBnClickedErase)
  ON_WM_DESTROY()
  ON_WM_SYSCOMMAND()
  ON_REGISTERED_MESSAGE(WM_DETECT_CAMERA, &CMainDlg::OnLinkEvent)
END_MESSAGE_MAP()

CMainDlg::CMainDlg() : CDialog(IDD_MAIN, nullptr) {
  // A shared icon: it needs no DestroyIcon.
  m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

void CMainDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STATUS, m_status);
  DDX_Control(pDX, IDC_LIMITS, m_limits);
  DDX_Control(pDX, IDC_DEFECT_EDIT, m_defectEdit);
  DDX_Control(pDX, IDC_OVERWRITE, m_overwriteButton);
  DDX_Control(pDX, IDC_READ, m_readButton);
  DDX_Control(pDX, IDC_ERASE, m_eraseButton);
}

BOOL CMainDlg::OnInitDialog() {
  // Runs DoDataExchange, so the controls below are bound only after it.
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  AddFindToSystemMenu();

  // The box must hold any table a camera can report, far past the default.
  m_defectEdit.SetLimitText(0);

  std::string why;
  // On failure no callback is added, and why becomes the status text below.
  if (const CameraLibrary* library = m_detected.StartLibrary(why)) {
    library->AddCameraEventCallback(&CameraEventProc, CAMERA_EVENT_REACHABLE, this);
    library->AddCameraEventCallback(&CameraEventProc, CAMERA_EVENT_LEFT, this);
  }

  m_readButton.EnableWindow(FALSE);
  m_overwriteButton.EnableWindow(FALSE);
  m_eraseButton.EnableWindow(FALSE);

  m_status.SetWindowText(m_detected.Library() != nullptr ? "Searching for a camera..." : why.c_str());

  // TRUE leaves the first focus to Windows.
  return TRUE;
}

void CMainDlg::OnDestroy() {
  CDialog::OnDestroy();
  const CameraLibrary* library = m_detected.Library();
  if (library == nullptr) return;
  // The callbacks hold this dialog as their context, so both go before the library stops.
  library->RemoveCameraEventCallback(&CameraEventProc, CAMERA_EVENT_REACHABLE);
  library->RemoveCameraEventCallback(&CameraEventProc, CAMERA_EVENT_LEFT);
  m_detected.StopLibrary();
}

void CMainDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cxIcon = ::GetSystemMetrics(SM_CXICON);
  const int cyIcon = ::GetSystemMetrics(SM_CYICON);
  RECT rect;
  GetClientRect(&rect);
  // A client 37 wide and an icon of 32 give (37 - 32 + 1) / 2 = 3.
  const int x = CentredIconOffset(rect.right - rect.left, cxIcon);
  const int y = CentredIconOffset(rect.bottom - rect.top, cyIcon);
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CMainDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
