// Norrith as unpacked from the release zip, with the simulated library copied
// beside it: its dialog finds the example camera and closes cleanly.
// check-release unpacks the zip and names what to use in the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/resource.h"
#include "tests/ui/NorrithSession.h"

namespace {

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

TEST(UnpackedRelease, NorrithFindsTheExampleCameraAndCloses) {
  const std::string folder = Setting("NORRITH_RELEASE_FOLDER");
  const std::string cameras = Setting("NORRITH_RELEASE_CAMERAS");
  const std::string label = Setting("NORRITH_RELEASE_LABEL");
  ASSERT_FALSE(folder.empty() || cameras.empty() || label.empty())
      << "check-release sets NORRITH_RELEASE_FOLDER, NORRITH_RELEASE_CAMERAS and NORRITH_RELEASE_LABEL";

  NorrithSession session(InstalledNorrith{folder, cameras});
  ASSERT_TRUE(session.Started());
  const std::string ready = label + " found.\n";
  EXPECT_TRUE(NorrithSession::WaitUntil([&] { return session.Text(IDC_STATUS) == ready; }, 15s))
      << "status: " << session.Text(IDC_STATUS);
  EXPECT_TRUE(session.Enabled(IDC_READ));
  EXPECT_TRUE(session.CloseWithCloseBox());
  EXPECT_EQ(session.OpenHandles(), 0);
}

}  // namespace
