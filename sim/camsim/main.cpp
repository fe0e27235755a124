/*
 * Hands the arguments and the TAVLIN_SIM_CONFIG path, empty when unset, to RunCamsim.
 */
#include <cstdlib>
#include <iostream>

#include "sim/camsim/CamsimCommand.h"

int main(int argc, char** argv) {
  const char* file = std::getenv("TAVLIN_SIM_CONFIG");
  return RunCamsim(std::vector<std::string>(argv + 1, argv + argc), file ? file : "", std::cout, std::cerr);
}
