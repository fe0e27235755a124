// The find dialog with every path it touches outside ASCII: frames in
// folders named with é, Ω and 日本, a user's temporary folder with an accent,
// and a map saved to such a folder through the file dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "app/FrameRows.h"
#include "app/resource.h"
#include "tests/ctl/CtlFolder.h"
#include "tests/find/FindDialogDriver.h"
#include "tests/ui/SimCameras.h"

namespace {

constexpr char K_ACCENTED[] = "frames-\xC3\xA9";                                       // frames-é
constexpr char K_FAR[] = "frames-\xC3\x84\xC3\x96-\xCE\xA9-\xE6\x97\xA5\xE6\x9C\xAC";  // frames-ÄÖ-Ω-日本
constexpr char K_USER_TEMP[] = "Zo\xC3\xA9\\AppData\\Local\\Temp";                     // Zoé\...
constexpr char K_MAP_FOLDER[] = "out-\xC3\xA9";                                        // out-é

std::string SensorCamera() {
  return CameraBlock(1, "Brimlet BX-320", 320, 240, 64,
                     "  defect 300, 7, 1, 1\n  sensor seed 21\n  sensor strength 15 40\n  sensor hot 6\n");
}

bool ExistsWide(const std::string& utf8) {
  return ::GetFileAttributesW(WideText(utf8).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// How many names in a folder start with `prefix`.
int NamesStartingWith(const std::string& folder, const std::string& prefix) {
  int names = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(WideText(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wstring(found.cFileName).rfind(WideText(prefix), 0) == 0) ++names;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

TEST(FindDialogPaths, FramesTheTemporaryFolderAndTheMapMayBeNamedInAnyScript) {
  CtlFolder folder(SensorCamera());
  const CtlResult taken = folder.RunCamsim("frames 1 --dark 3 --flat 3 --out frames");
  ASSERT_EQ(taken.status, 0) << taken.err;
  // The darks in one folder, the flats in the other, copied byte for byte.
  folder.MakeFolder(K_ACCENTED);
  folder.MakeFolder(K_FAR);
  folder.MakeFolder(K_MAP_FOLDER);
  folder.MakeFolder(K_USER_TEMP);
  std::vector<std::string> darks, flats;
  for (int i = 1; i <= 3; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "dark-%03d.pgm", i);
    folder.WriteTextFile(std::string(K_FAR) + "\\" + name, folder.ReadTextFile(std::string("frames\\") + name));
    darks.push_back(folder.File(std::string(K_FAR) + "\\" + name));
    std::snprintf(name, sizeof name, "flat-%03d.pgm", i);
    folder.WriteTextFile(std::string(K_ACCENTED) + "\\" + name, folder.ReadTextFile(std::string("frames\\") + name));
    flats.push_back(folder.File(std::string(K_ACCENTED) + "\\" + name));
  }
  std::string arguments = "find --camera 1 --dark";
  for (const std::string& path : darks) arguments += " \"" + path + "\"";
  arguments += " --flat";
  for (const std::string& path : flats) arguments += " \"" + path + "\"";
  const CtlResult expected = folder.Run(arguments);
  ASSERT_EQ(expected.status, 0) << expected.err;

  const std::string temp = folder.File(K_USER_TEMP);
  NorrithSession session(SensorCamera(), LibraryPlacement::Beside, temp);
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return session.Enabled(IDC_READ); })) << session.Text(IDC_STATUS);
  session.SetEditText("unsaved text\r\n");
  FindDialog find(session);
  ASSERT_NE(find.Hwnd(), nullptr);
  find.Add(IDC_FIND_DARK_LIST, darks);
  find.Add(IDC_FIND_FLAT_LIST, flats);
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 0), "dark-001.pgm\t" + folder.File(K_FAR));
  ASSERT_TRUE(find.Click(IDC_FIND_RUN));
  ASSERT_TRUE(find.WaitForResult()) << find.Text(IDC_FIND_PHASE) << "; " << session.AnyMessageBox();
  EXPECT_EQ(NamesStartingWith(temp, "Norrith-find-"), 1) << "the run's map and report are in TEMP";

  // Save map, to a folder named with é, through the file dialog.
  ASSERT_TRUE(find.Click(IDC_FIND_SAVE_MAP));
  const HWND chooser = WaitForOwnedDialog(find.Hwnd());
  ASSERT_NE(chooser, nullptr);
  // A click posted past the disabled find dialog opens no second file dialog.
  ::PostMessageA(find.Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_FIND_SAVE_REPORT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(find.Item(IDC_FIND_SAVE_REPORT)));
  ASSERT_TRUE(session.Settle());
  EXPECT_EQ(OwnedDialogs(find.Hwnd()).size(), 1u);
  const std::string map = folder.File(std::string(K_MAP_FOLDER) + "\\map.svg");
  ChooseInFileDialog(chooser, map);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return !::IsWindow(chooser); }, 10s));
  ASSERT_TRUE(session.Settle());
  EXPECT_TRUE(OwnedDialogs(find.Hwnd()).empty()) << "no second dialog came after the first";
  EXPECT_TRUE(ExistsWide(map));
  EXPECT_THAT(folder.ReadTextFile(std::string(K_MAP_FOLDER) + "\\map.svg"), testing::HasSubstr("<svg"));
  EXPECT_TRUE(::IsWindowEnabled(find.Hwnd()));

  ASSERT_TRUE(find.Click(IDC_FIND_USE_TABLE));
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); })) << session.AnyMessageBox();
  ASSERT_TRUE(session.Settle());
  EXPECT_EQ(session.Text(IDC_DEFECT_EDIT), expected.out);
  // The dialog's folder went with it; nothing of it is left in TEMP.
  EXPECT_EQ(NamesStartingWith(temp, "Norrith-find-"), 0);
  EXPECT_TRUE(session.CloseWithCloseBox());
  EXPECT_TRUE(session.WaitForExit());
}

// Chooses `typed` in the file dialog a click on `addId` opens: the name as a
// person types it, a bare name being taken from the folder the dialog opens in.
void AddThroughFileDialog(const FindDialog& find, int addId, const std::string& typed) {
  ASSERT_TRUE(find.Click(addId));
  const HWND chooser = WaitForOwnedDialog(find.Hwnd());
  ASSERT_NE(chooser, nullptr);
  ChooseInFileDialog(chooser, typed);
  const bool closed = NorrithSession::WaitUntil([&] { return !::IsWindow(chooser); }, 3s);
  if (!closed) ::PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);  // the name was not found there
  ASSERT_TRUE(closed) << typed << " was not found where the dialog opened";
}

TEST(FindDialogLists, EachListOpensInItsOwnFolderAndAFrameListedAlreadyIsRefusedAtAdd) {
  CtlFolder folder(SensorCamera());
  const CtlResult taken = folder.RunCamsim("frames 1 --dark 3 --flat 3 --out frames");
  ASSERT_EQ(taken.status, 0) << taken.err;
  folder.MakeFolder("darks");
  folder.MakeFolder("flats");
  for (const char* name : {"dark-001.pgm", "dark-002.pgm"}) {
    folder.WriteTextFile(std::string("darks\\") + name, folder.ReadTextFile(std::string("frames\\") + name));
  }
  folder.WriteTextFile("flats\\flat-001.pgm", folder.ReadTextFile("frames\\flat-001.pgm"));

  NorrithSession session(NoCameras());
  ASSERT_TRUE(session.Started());
  FindDialog find(session);
  ASSERT_NE(find.Hwnd(), nullptr);
  ASSERT_NO_FATAL_FAILURE(AddThroughFileDialog(find, IDC_FIND_DARK_ADD, folder.File("darks\\dark-001.pgm")));
  ASSERT_NO_FATAL_FAILURE(AddThroughFileDialog(find, IDC_FIND_FLAT_ADD, folder.File("flats\\flat-001.pgm")));
  // The dark list's Add opens where its frames came from, not where the flats did.
  ASSERT_NO_FATAL_FAILURE(AddThroughFileDialog(find, IDC_FIND_DARK_ADD, "dark-002.pgm"));
  ASSERT_TRUE(session.Settle());
  EXPECT_EQ(find.Row(IDC_FIND_DARK_LIST, 1), DarkRow(folder.File("darks\\dark-002.pgm"), ""));
  // The folder column is not cut at the list's edge: the list scrolls sideways to its end.
  RECT client{};
  ::GetClientRect(find.Item(IDC_FIND_DARK_LIST), &client);
  EXPECT_GT(::SendMessageA(find.Item(IDC_FIND_DARK_LIST), LB_GETHORIZONTALEXTENT, 0, 0), client.right);

  // The same frame again, to either list: refused at once, named.
  for (int add : {IDC_FIND_DARK_ADD, IDC_FIND_FLAT_ADD}) {
    SCOPED_TRACE(add);
    ASSERT_NO_FATAL_FAILURE(AddThroughFileDialog(find, add, folder.File("darks\\dark-001.pgm")));
    MessageBoxInfo box;
    ASSERT_TRUE(NorrithSession::WaitForMessageBoxOf(find.Hwnd(), box, 5s));
    EXPECT_EQ(box.text, "This frame is listed already and was not added again:\n" + folder.File("darks\\dark-001.pgm"));
    NorrithSession::Answer(box, IDOK);
    ASSERT_TRUE(NorrithSession::WaitUntil([&] { return !::IsWindow(box.hwnd); }));
  }
  ASSERT_TRUE(session.Settle());
  EXPECT_EQ(find.Text(IDC_FIND_DARK_COUNT), "2 dark frames");
  EXPECT_EQ(find.Text(IDC_FIND_FLAT_COUNT), "1 flat frame");
  ::PostMessageA(find.Hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(NorrithSession::WaitUntil([&] { return find.Gone(); }));
}

}  // namespace
