#include "ctl/OutOfMemory.h"

#include <new>

#include "ctl/CtlExit.h"

int RunStoppingOnExhaustedMemory(const std::function<int()>& command, std::ostream& err) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    // Whatever held the memory is gone by now, so the message can be made.
    err << "norrithctl: out of memory: the command was stopped" << std::endl;
    return CTL_EXIT_OUT_OF_MEMORY;
  }
}
