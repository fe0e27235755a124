#include "app/App.h"

#include <commctrl.h>

#include "app/MainDlg.h"

BEGIN_MESSAGE_MAP(CApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CApp::CApp() { m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART; }

CApp theApp;

BOOL CApp::InitInstance() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  CWinApp::InitInstance();

  SetRegistryKey("Local AppWizard-Generated Applications");

  CMainDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // No message loop of our own: the process ends with the dialog.
  return FALSE;
}
