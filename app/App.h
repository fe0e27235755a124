// The application object: runs the main dialog modally and ends with it.
#pragma once

#include "framework/AfxWin.h"

class CApp : public CWinApp {
 public:
  CApp();
  ~CApp() override = default;

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CApp theApp;
