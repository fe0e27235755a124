// Reads the process environment as it is now. On Windows a DLL with its own
// C runtime keeps a copy of the environment taken when it loaded, so the
// system's own copy is asked instead.
#pragma once

#include <string>

std::string GetEnvironmentText(const char* name);
