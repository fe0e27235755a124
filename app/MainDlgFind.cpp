// Finding defects in frames, from the system menu: the find dialog proposes
// a table, and the user's choice replaces the box's text. Writing it stays
// Overwrite's.
#include "app/MainDlg.h"

#include "app/resource.h"

namespace {
// F is taken by none of the system's own items (Restore, Move, Size, Minimize, Maximize, Close).
constexpr char K_FIND_MENU_TEXT[] = "&Find defects in frames...";
constexpr char K_FIND_STOPPING_TEXT[] =
    "The find dialog's run is still stopping: the camera is free once it has. Try again in a moment.";
}  // namespace

void CMainDlg::AddFindToSystemMenu() {
  CMenu menu = GetSystemMenu(FALSE);
  if (menu.GetSafeHmenu() == nullptr) return;
  // Above Close, and above the separator that sets Close apart when there is one.
  int close = -1;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
    if (menu.GetMenuItemID(i) == SC_CLOSE) close = i;
  }
  if (close < 0) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, IDM_FIND_DEFECTS, K_FIND_MENU_TEXT);
    return;
  }
  const bool separated = close > 0 && (menu.GetMenuState(static_cast<UINT>(close - 1), MF_BYPOSITION) & MF_SEPARATOR);
  if (separated) {
    menu.InsertMenu(static_cast<UINT>(close - 1), MF_BYPOSITION | MF_STRING, IDM_FIND_DEFECTS, K_FIND_MENU_TEXT);
  } else {
    menu.InsertMenu(static_cast<UINT>(close), MF_BYPOSITION | MF_STRING, IDM_FIND_DEFECTS, K_FIND_MENU_TEXT);
    menu.InsertMenu(static_cast<UINT>(close + 1), MF_BYPOSITION | MF_SEPARATOR);
  }
}

void CMainDlg::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) == IDM_FIND_DEFECTS) {
    DoFindDefects();
    return;
  }
  Default();
}

bool CMainDlg::FindDialogOpen() {
  if (m_findDlg == nullptr) return false;
  // Open, it keeps the main dialog disabled: a click posted past it does nothing.
  if (m_findDlg->Closing()) MessageBox(K_FIND_STOPPING_TEXT, "Find defects", MB_OK | MB_ICONINFORMATION);
  return true;
}

void CMainDlg::DoFindDefects() {
  if (FindDialogOpen()) return;  // one find dialog at a time
  CFindDlg dialog(this, m_detected, m_findSettings);
  m_findDlg = &dialog;
  const INT_PTR result = dialog.DoModal();
  m_findDlg = nullptr;
  if (m_closeAfterFind) {
    CDialog::OnCancel();
    return;
  }
  if (result != IDOK) return;
  // As Read fills the box: the whole text in one replacement.
  m_defectEdit.SetSel(0, -1);
  m_defectEdit.ReplaceSel(dialog.ChosenTable().c_str(), FALSE);
  m_defectEdit.SetSel(0, 0);
}

LRESULT CMainDlg::OnLinkEvent(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = OnDetectCamera(wParam, lParam);
  if (m_findDlg != nullptr) m_findDlg->CameraChanged();
  return result;
}

void CMainDlg::OnCancel() {
  if (m_findDlg != nullptr && m_findDlg->Closing()) {
    // The run's thread still uses the library: the program ends once it has stopped.
    m_closeAfterFind = true;
    ::ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  if (m_findDlg != nullptr) {
    // Closing now would end the program under the find dialog: it comes to the front instead.
    ::SetForegroundWindow(m_findDlg->GetSafeHwnd());
    return;
  }
  CDialog::OnCancel();
}

void CMainDlg::OnOK() {
  if (m_findDlg != nullptr) return;
  CDialog::OnOK();
}
