// The program's edge: an allocation that fails anywhere below ends the
// command with one line and its own status instead of an abort.
#pragma once

#include <functional>
#include <ostream>

// Runs the command; on std::bad_alloc tells so on err and returns
// CTL_EXIT_OUT_OF_MEMORY.
int RunStoppingOnExhaustedMemory(const std::function<int()>& command, std::ostream& err);
