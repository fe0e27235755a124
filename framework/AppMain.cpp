// The program's entry point: runs the one application object.
#include "framework/AfxWin.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->AttachInstance(instance);
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
