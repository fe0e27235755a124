// Modal dialogs on a dialog resource, with data exchange binding controls.
#pragma once

#include <vector>

#include "framework/AfxWin.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
};

// Binds a control member to the dialog's control with that id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_pParentWnd(parent) {}

  // Runs the dialog modally; the result given to EndDialog, or -1.
  INT_PTR DoModal();
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();
  virtual void OnCancel();
  // F1 (WM_HELP) becomes the ID_HELP command, which the application handles.
  LRESULT OnHelpInfo(WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()

 private:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  UINT m_templateId;
  CWnd* m_pParentWnd;
  bool m_centreOnInit = false;  // the template places the dialog at 0, 0
  // Controls bound by DDX_Control, as many as the dialog has, released when
  // the window goes.
  friend void DDX_Control(CDataExchange*, int, CWnd&);
  std::vector<CWnd*> m_boundControls;
};
