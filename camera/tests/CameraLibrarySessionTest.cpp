// The library's one lifecycle, shared by the dialog and norrithctl: obtained
// once, started once with Startup's status heeded, and shut down when the
// session goes, only when it was started.
#include "camera/CameraLibrarySession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A library that knows whether it is started: Startup answers with a chosen
// status and starts it only on success; Shutdown of a library not started is a fault.
struct LibraryState {
  std::uint32_t startupStatus = STATUS_OK;
  bool started = false;
  int startups = 0;
  int faults = 0;
};
LibraryState state;

std::uint32_t TAVLIN_CALL Startup() {
  ++state.startups;
  if (state.startupStatus == STATUS_OK) state.started = true;
  return state.startupStatus;
}

std::uint32_t TAVLIN_CALL Shutdown() {
  if (!state.started) ++state.faults;
  state.started = false;
  return STATUS_OK;
}

CameraLibraryExports StartAndShutdownOnly() {
  CameraLibraryExports exports;
  exports.Startup = &Startup;
  exports.Shutdown = &Shutdown;
  return exports;
}

struct Case {
  const char* name;
  bool obtained;
  std::uint32_t startupStatus;
  const char* why;  // "" when it starts
};

TEST(CameraLibrarySession, StartsOnceHeedsStartupAndShutsDownWhatItStarted) {
  const Case cases[] = {
      {"started", true, STATUS_OK, ""},
      {"not loaded", false, STATUS_OK, "The camera library Tavlin.dll could not be loaded."},
      {"start refused", true, STATUS_FAILURE, "The camera library Tavlin.dll could not be started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = LibraryState{};
    state.startupStatus = c.startupStatus;
    const CameraLibrary library(StartAndShutdownOnly());
    int obtained = 0;
    {
      CameraLibrarySession session([&](std::string& why) -> const CameraLibrary* {
        ++obtained;
        if (c.obtained) return &library;
        why = "The camera library Tavlin.dll could not be loaded.";
        return nullptr;
      });
      EXPECT_EQ(obtained, 0) << "obtained before first use";
      for (int call = 0; call < 2; ++call) {
        std::string why = "left over";
        const CameraLibrary* started = session.Start(why);
        EXPECT_EQ(started != nullptr, *c.why == '\0');
        if (started) EXPECT_EQ(why, "");
        if (!started) EXPECT_EQ(why, c.why);
        EXPECT_EQ(state.started, started != nullptr);
      }
      EXPECT_EQ(obtained, 1);
      EXPECT_EQ(state.startups, c.obtained ? 1 : 0);
    }
    EXPECT_FALSE(state.started) << "still started after the session went";
    EXPECT_EQ(state.faults, 0) << "shut down without having started";
  }
}

}  // namespace
