// norrithctl.exe: the table commands for scripts and production lines.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraLibraryDll.h"
#include "camera/CameraLibrarySession.h"
#include "ctl/ConsoleCheck.h"
#include "ctl/CtlCommand.h"
#include "ctl/OutOfMemory.h"
#include "ctl/StandardInput.h"

int main(int argc, char** argv) {
  // Results are written byte for byte: the table's lines end in CR LF already.
  _setmode(_fileno(stdout), _O_BINARY);
  std::ios::sync_with_stdio(false);

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  StandardInputStream in;
  CtlStreams io{in, std::cout, std::cerr, StandardErrorIsConsole()};
  const int status = RunStoppingOnExhaustedMemory(
      [&] {
        // Declared before the session, so Shutdown runs before the DLL is unloaded.
        std::optional<CameraLibraryDll> dll;
        CameraLibrarySession library(CameraLibraryDll::OnFirstUse(dll));
        return RunNorrithCtl(arguments, io, library);
      },
      std::cerr);
  std::cout.flush();
  return status;
}
