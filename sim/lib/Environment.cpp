/*
 * Returns an environment variable's text, with unset and empty both giving an empty string.
 */
#include "sim/lib/Environment.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

std::string GetEnvironmentText(const char* name) {
#if defined(_WIN32)
  char small[512];
  DWORD length = GetEnvironmentVariableA(name, small, sizeof small);
  if (length == 0) return std::string();
  if (length < sizeof small) return std::string(small, length);
  // The buffer was too small, so length is now the size needed, terminator included; the second
  // call returns it without.
  std::string value(length, '\0');
  length = GetEnvironmentVariableA(name, value.data(), length);
  value.resize(length);
  return value;
#else
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
#endif
}
