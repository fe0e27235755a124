#include "ctl/ConsoleCheck.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

bool StandardErrorIsConsole() {
#ifdef _WIN32
  // A character device may be a printer or NUL: only a console has a mode.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
#else
  return isatty(2) != 0;
#endif
}
