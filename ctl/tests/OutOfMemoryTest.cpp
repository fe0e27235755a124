// An allocation that fails below the program's edge ends the command with
// one line and status 8, never an abort.
#include "ctl/OutOfMemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <sstream>
#include <vector>

#include "ctl/CtlExit.h"

// GCC and clang say that the address sanitizer is on in different ways.
#if defined(__SANITIZE_ADDRESS__)
#define NORRITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORRITH_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

TEST(OutOfMemory, AFailedAllocationIsOneLineAndItsOwnStatus) {
  std::vector<std::function<int()>> failing = {[]() -> int { throw std::bad_alloc(); }};
#ifndef NORRITH_ADDRESS_SANITIZER
  // A real request no machine meets (the sanitizer's allocator would stop
  // the test instead of failing it).
  failing.push_back([]() -> int {
    // Called through a pointer the compiler cannot see through, so that the
    // request is not left out.
    void* (*volatile allocate)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
    ::operator delete(allocate(std::size_t{1} << 62));
    return CTL_EXIT_SUCCESS;
  });
#endif
  for (const auto& command : failing) {
    std::ostringstream err;
    EXPECT_EQ(RunStoppingOnExhaustedMemory(command, err), CTL_EXIT_OUT_OF_MEMORY);
    EXPECT_EQ(err.str(), "norrithctl: out of memory: the command was stopped\n");
  }
  std::ostringstream err;
  EXPECT_EQ(RunStoppingOnExhaustedMemory([] { return CTL_EXIT_VERIFY_FAILED; }, err), CTL_EXIT_VERIFY_FAILED);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
