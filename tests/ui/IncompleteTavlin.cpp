// A camera library that lacks most of its exports, to show Norrith refusing
// it without a crash.
#include <cstdint>

extern "C" __declspec(dllexport) std::uint32_t __stdcall Startup() { return 0; }
extern "C" __declspec(dllexport) std::uint32_t __stdcall Shutdown() { return 0; }
