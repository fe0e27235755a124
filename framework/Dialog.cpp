#include "framework/AfxDialog.h"

#include <exception>
#include <string>

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

namespace {

// Whether the dialog template places the dialog at 0, 0, which asks for it
// to be centred. The position where the window lands cannot tell: the
// system may already have moved it into the work area.
bool TemplateAtOrigin(HINSTANCE instance, UINT templateId) {
  HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(templateId), MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (found == nullptr) return false;
  const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(instance, found)));
  const DWORD size = ::SizeofResource(instance, found);
  if (bytes == nullptr) return false;
  const auto word = [&](DWORD at) { return static_cast<WORD>(bytes[at] | bytes[at + 1] << 8); };
  // DLGTEMPLATEEX starts with version 1 and signature 0xFFFF; x and y follow
  // the item count in both forms.
  const bool extended = size >= 4 && word(0) == 1 && word(2) == 0xFFFF;
  const DWORD at = extended ? 18 : 10;
  return size >= at + 4 && word(at) == 0 && word(at + 2) == 0;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  if (control.m_hWnd != nullptr) return;  // bound already
  control.Attach(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id));
  auto* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
  if (control.m_hWnd != nullptr) dialog->m_boundControls.push_back(&control);
}

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  m_centreOnInit = TemplateAtOrigin(AfxGetResourceHandle(), m_templateId);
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

LRESULT CDialog::OnHelpInfo(WPARAM, LPARAM) {
  ::SendMessageA(m_hWnd, WM_COMMAND, ID_HELP, 0);
  return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    ::SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
    dialog->m_hWnd = hWnd;
    if (dialog->m_centreOnInit) dialog->CenterWindow();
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
  bool handled = true;
  // Nothing thrown may leave a window procedure: the command is given up and told.
  try {
    handled = dialog->WindowProc(message, wParam, lParam, result);
  } catch (const std::exception& e) {
    const std::string text = std::string("This could not be done: ") + e.what();
    ::MessageBoxA(hWnd, text.c_str(), "Norrith", MB_OK | MB_ICONERROR);
  }

  if (message == WM_NCDESTROY) {
    for (CWnd* control : dialog->m_boundControls) control->Detach();
    dialog->m_boundControls.clear();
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
