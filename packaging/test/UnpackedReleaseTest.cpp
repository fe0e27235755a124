// Norrith and norrithctl as unpacked from the release zip, with the
// simulated library copied beside them, as a user meets them: the dialog
// finds the example camera and closes cleanly; and a user's whole session
// (list, write, read back, erase, find in frames camsim.exe takes, read into
// the dialog's box). check-release unpacks the zip and names what to use in
// the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/resource.h"
#include "sim/model/TableText.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/find/CamsimFrameFiles.h"
#include "tests/ui/NorrithSession.h"
#include "tests/ui/SimCameras.h"

namespace {

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// What check-release names: the unpacked folder, its example cameras' file and their label.
struct Release {
  std::string folder;
  std::string cameras;
  std::string label;

  bool Named() const { return !folder.empty() && !cameras.empty() && !label.empty(); }
  // norrithctl.exe beside the library, camsim.exe in simulated-camera.
  InstalledCtl Programs() const { return {folder, folder + "\\simulated-camera"}; }
};

Release TheRelease() {
  return {Setting("NORRITH_RELEASE_FOLDER"), Setting("NORRITH_RELEASE_CAMERAS"), Setting("NORRITH_RELEASE_LABEL")};
}

constexpr const char* K_NOT_NAMED =
    "check-release sets NORRITH_RELEASE_FOLDER, NORRITH_RELEASE_CAMERAS and NORRITH_RELEASE_LABEL";

// The records of a table's text, as the simulated library reads one: a second reading of what a program printed.
std::vector<DefectRecord> Records(const std::string& text) {
  std::vector<DefectRecord> records;
  SimParseError error;
  EXPECT_TRUE(ParseTableText(text, records, error)) << "line " << error.line << ": " << error.message;
  return records;
}

TEST(UnpackedRelease, NorrithFindsTheExampleCameraAndCloses) {
  const Release release = TheRelease();
  ASSERT_TRUE(release.Named()) << K_NOT_NAMED;

  NorrithSession session(InstalledNorrith{release.folder, release.cameras});
  ASSERT_TRUE(session.Started());
  const std::string ready = release.label + " found.\n";
  EXPECT_TRUE(NorrithSession::WaitUntil([&] { return session.Text(IDC_STATUS) == ready; }, 15s))
      << "status: " << session.Text(IDC_STATUS);
  EXPECT_TRUE(session.Enabled(IDC_READ));
  EXPECT_TRUE(session.CloseWithCloseBox());
  EXPECT_EQ(session.OpenHandles(), 0);
}

// On a copy of the example's cameras, so that the unpacked folder stays as shipped.
TEST(ReleaseUser, NorrithctlListsWritesReadsBackAndErasesTheExampleCamera) {
  const Release release = TheRelease();
  ASSERT_TRUE(release.Named()) << K_NOT_NAMED;
  const CtlFolder folder(ReadWholeFile(release.cameras), release.Programs());

  CtlResult result = folder.Run("cameras");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.rfind("1\t" + release.label + "\t", 0), 0u) << result.out;
  EXPECT_EQ(result.out.find("\r\n"), result.out.size() - 2) << "one camera, one line: " << result.out;
  EXPECT_NE(result.out.find("\tready\r\n"), std::string::npos) << result.out;

  // In the order read prints a table, so that what comes back is these bytes.
  const std::string table = "3, 7, 1, 1\r\n250, 40, 2, 2\r\n1000, 900, 1, 3\r\n";
  folder.WriteTextFile("table.txt", table);
  result = folder.Run("write --camera 1 table.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.SavedTable(1), Records(table));
  result = folder.Run("read --camera 1 -o read.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.ReadTextFile("read.txt"), table);

  result = folder.Run("erase --camera 1 --yes");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(folder.SavedTable(1).empty());
  result = folder.Run("read --camera 1");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(ReleaseUser, FindsTheDefectsInFramesCamsimTakesAndWritesThemToTheCamera) {
  const Release release = TheRelease();
  ASSERT_TRUE(release.Named()) << K_NOT_NAMED;
  // A small sensor with defects strong enough to be found every time.
  const CtlFolder folder(CameraBlock(1, release.label, 160, 120, 64,
                                     "  sensor seed 7\n  sensor strength 15 40\n  sensor hot 4\n  sensor dead 2\n"
                                     "  sensor cluster 1\n  sensor column 1\n  sensor partial-row 1\n"),
                         release.Programs());
  const CtlResult taken = folder.RunCamsim("frames 1 --dark 3 --flat 3 --out frames");
  ASSERT_EQ(taken.status, 0) << taken.err;
  const std::string truth = ReadWholeFile(folder.File("frames\\truth.txt"));
  ASSERT_GE(Records(truth).size(), 9u) << truth;

  CtlResult result = folder.Run("find " + FrameListArguments(3) + " -o found.txt --camera 1 --write");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(folder.ReadTextFile("found.txt"), truth);
  EXPECT_EQ(folder.SavedTable(1), Records(truth));
  result = folder.Run("read --camera 1");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, truth);
}

TEST(ReleaseUser, NorrithReadsTheTableIntoItsBoxAndCloses) {
  const Release release = TheRelease();
  ASSERT_TRUE(release.Named()) << K_NOT_NAMED;
  const CtlFolder folder(ReadWholeFile(release.cameras), release.Programs());
  const CtlResult read = folder.Run("read --camera 1");
  ASSERT_EQ(read.status, 0) << read.err;
  ASSERT_FALSE(Records(read.out).empty()) << "the example camera has a table";

  NorrithSession session(InstalledNorrith{release.folder, folder.DescriptionPath()});
  ASSERT_TRUE(session.Started());
  EXPECT_TRUE(NorrithSession::WaitUntil([&] { return session.Text(IDC_STATUS) == release.label + " found.\n"; }, 15s))
      << "status: " << session.Text(IDC_STATUS);
  ASSERT_TRUE(session.ClickQuietly(IDC_READ));
  // norrithctl's bytes, CR LF included, and the camera's own records.
  EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), read.out);
  EXPECT_EQ(Records(session.Text(IDC_DEFECT_EDIT)), folder.SavedTable(1));
  EXPECT_TRUE(session.CloseWithCloseBox());
  EXPECT_EQ(session.OpenHandles(), 0);
}

}  // namespace
