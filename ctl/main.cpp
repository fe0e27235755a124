// norrithctl.exe: the table commands for scripts and production lines.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ctl/ConsoleCheck.h"
#include "ctl/CtlCommand.h"
#include "ctl/DllCameraLibrary.h"

int main(int argc, char** argv) {
  // Results are written byte for byte: the table's lines end in CR LF already.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  std::ios::sync_with_stdio(false);

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CtlStreams io{std::cin, std::cout, std::cerr, StandardErrorIsConsole()};
  int status = 0;
  {
    DllCameraLibrary library;
    status = RunNorrithCtl(arguments, io, library);
  }
  std::cout.flush();
  return status;
}
