#include "framework/AfxDialog.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;  // bound already
  control.Attach(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id));
  auto* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
  if (control.m_hWnd != nullptr && dialog->m_boundCount < CDialog::kMaxBoundControls) {
    dialog->m_boundControls[dialog->m_boundCount++] = &control;
  }
}

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), parent, &CDialog::DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
    dialog->m_hWnd = hWnd;
    // A template placed at 0, 0 asks to be centred.
    RECT rect;
    ::GetWindowRect(hWnd, &rect);
    POINT origin = {rect.left, rect.top};
    HWND parent = ::GetParent(hWnd);
    if (parent != nullptr) ::ScreenToClient(parent, &origin);
    if (origin.x == 0 && origin.y == 0) dialog->CenterWindow();
    return dialog->OnInitDialog();
  }

  auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hWnd, DWLP_USER));
  if (dialog == nullptr) return FALSE;

  if (message == WM_SETCURSOR) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->IsWaitCursorShown()) {
      ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
      ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
  }

  LRESULT result = 0;
  const bool handled = dialog->WindowProc(message, wParam, lParam, result);

  if (message == WM_NCDESTROY) {
    for (int i = 0; i < dialog->m_boundCount; ++i) dialog->m_boundControls[i]->Detach();
    dialog->m_boundCount = 0;
    dialog->m_hWnd = nullptr;
    ::SetWindowLongPtrA(hWnd, DWLP_USER, 0);
  }

  if (!handled) return FALSE;
  // These few messages return their value straight from a dialog procedure.
  if (message == WM_QUERYDRAGICON || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT ||
      message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG) {
    return static_cast<INT_PTR>(result);
  }
  ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}
