// A camera library that lacks most of its exports, to show Norrith refusing
// it without a crash. The .def exports them, by their plain names.
#include <cstdint>

extern "C" std::uint32_t __stdcall Startup() { return 0; }
extern "C" std::uint32_t __stdcall Shutdown() { return 0; }
