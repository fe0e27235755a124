// The main dialog template IDD_MAIN as compiled into Norrith.exe.
#include "DialogTemplate.h"
#include "NorrithImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/NorrithVersion.h"

namespace {

constexpr WORD K_MAIN_DIALOG = 102;  // IDD_MAIN
// Predefined class atoms, which a template stores as ordinals in place of a class name.
constexpr uint16_t K_BUTTON = 0x80, K_EDIT = 0x81, K_STATIC = 0x82;

// One row serves two tests: the atom is compared with the parsed template, the class name with the
// live window.
struct ExpectedControl {
  int32_t id;
  uint16_t classAtom;
  const char* className;  // as the dialog manager registers it
  const char* text;
  int16_t x, y, cx, cy;
  uint32_t style;
};

// Row order matters, since both tests compare by index and the template's order is also the tab
// order. Controls with id -1 cannot be told apart by id, only by position.
const ExpectedControl K_CONTROLS[] = {
    {-1, K_STATIC, "Static",
     "Enter one defect per line, as   \"X, Y, WIDTH, HEIGHT\".\n\nExample: mask pixel in column 5, row 49\n\t\t\t5, 49, 1, 1",
     16, 20, 217, 36, 0x50020000},
    {-1, K_BUTTON, "Button", "Defect Masking Table", 7, 7, 231, 329, 0x50000007},
    {1002, K_EDIT, "Edit", "", 18, 87, 221, 239, 0x50A11084},              // IDC_DEFECT_EDIT
    {1003, K_BUTTON, "Button", "Read", 14, 344, 50, 14, 0x50010000},       // IDC_READ
    {1004, K_BUTTON, "Button", "Overwrite", 14, 369, 50, 14, 0x50010000},  // IDC_OVERWRITE
    {-1, K_STATIC, "Static", "Status", 81, 345, 22, 8, 0x50020000},
    {1005, K_STATIC, "Static", "", 116, 344, 127, 28, 0x50020000},           // IDC_STATUS
    {1006, K_BUTTON, "Button", "Erase table", 75, 369, 50, 14, 0x50010000},  // IDC_ERASE
    {1008, K_STATIC, "Static", "", 17, 59, 214, 24, 0x50020000},             // IDC_LIMITS
};
constexpr size_t K_CONTROL_COUNT = sizeof(K_CONTROLS) / sizeof(K_CONTROLS[0]);

// Loads and parses the dialog before each test. bytes_ points into the module held by image_, so
// the raw template stays usable for the length of a test.
class MainDialogTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fatal assertions stop the setup at the first failure, so the parser never sees bytes
    // from a failed lookup, and gtest then skips the test body.
    ASSERT_TRUE(image_.loaded()) << "cannot load " << image_.path();
    ASSERT_TRUE(image_.resource(MAKEINTRESOURCEA(5), K_MAIN_DIALOG, bytes_)) << "no U.S. English dialog 102";
    ASSERT_TRUE(ParseDialogTemplateEx(bytes_.data, bytes_.size, dialog_)) << "not a complete extended dialog template";
  }

  NorrithImage image_;
  NorrithImage::Bytes bytes_;
  DialogTemplate dialog_;
};

TEST_F(MainDialogTemplate, HeaderDescribesFixedCaptionedAppWindow) {
  EXPECT_EQ(dialog_.helpId, 0u);
  EXPECT_EQ(dialog_.exStyle, 0x00040000u);  // WS_EX_APPWINDOW
  EXPECT_EQ(dialog_.style, 0x90C800C8u);
  // The header's count is compared with the table here; the parser creates exactly that many items
  // or fails.
  EXPECT_EQ(dialog_.itemCount, K_CONTROL_COUNT);
  EXPECT_EQ(dialog_.x, 0);
  EXPECT_EQ(dialog_.y, 0);
  EXPECT_EQ(dialog_.cx, 257);
  EXPECT_EQ(dialog_.cy, 398);
  EXPECT_EQ(dialog_.menu.kind, NameOrOrdinal::Kind::None);
  EXPECT_EQ(dialog_.windowClass.kind, NameOrOrdinal::Kind::None);
  EXPECT_EQ(dialog_.title, NORRITH_CAPTION);
  // The style above includes the 0x40 font bit (0xC8 = 0x80 + 0x40 + 0x08), so the font fields
  // were read from the template and are not just defaults.
  ASSERT_TRUE(dialog_.hasFont);
  EXPECT_EQ(dialog_.pointSize, 8);
  EXPECT_EQ(dialog_.weight, 0);
  EXPECT_EQ(dialog_.italic, 0);
  EXPECT_EQ(dialog_.charset, 1);
  EXPECT_EQ(dialog_.typeface, "MS Shell Dlg");
}

TEST_F(MainDialogTemplate, ControlsMatchTableInTabOrder) {
  // Must be fatal, because the loop indexes the items by the table's count.
  ASSERT_EQ(dialog_.items.size(), K_CONTROL_COUNT);
  for (size_t i = 0; i < K_CONTROL_COUNT; ++i) {
    const ExpectedControl& want = K_CONTROLS[i];
    const DialogItem& item = dialog_.items[i];
    // Names the control in each failure message, counting from 1, since several rows share id -1.
    SCOPED_TRACE("control #" + std::to_string(i + 1) + " \"" + want.text + "\"");
    EXPECT_EQ(item.id, want.id);
    EXPECT_EQ(item.windowClass.kind, NameOrOrdinal::Kind::Ordinal)
        << "class given as \"" << item.windowClass.name << '"';
    EXPECT_EQ(item.windowClass.ordinal, want.classAtom);
    // An empty text is a lone NUL, which reads the same as "no title".
    EXPECT_NE(item.title.kind, NameOrOrdinal::Kind::Ordinal);
    EXPECT_EQ(item.title.name, want.text);
    EXPECT_EQ(item.x, want.x);
    EXPECT_EQ(item.y, want.y);
    EXPECT_EQ(item.cx, want.cx);
    EXPECT_EQ(item.cy, want.cy);
    EXPECT_EQ(item.style, want.style) << std::hex << "got 0x" << item.style;
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_EQ(item.helpId, 0u);
    EXPECT_EQ(item.extraCount, 0);
  }
}

// Returning FALSE leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Destroys the dialog on every way out of the test, including the early return of a failed ASSERT.
struct WindowCloser {
  HWND window;
  ~WindowCloser() {
    if (window) DestroyWindow(window);
  }
};

// The dialog manager itself must accept the template and build the same
// controls, in the same order, from it.
TEST_F(MainDialogTemplate, DialogManagerCreatesTheControls) {
  // Passes the same raw bytes that the parser read. The dialog is modeless, so the call returns
  // once the controls exist and no message loop is needed.
  WindowCloser dialogWindow{CreateDialogIndirectParamA(
      GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(bytes_.data), nullptr, IgnoreMessages, 0)};
  ASSERT_NE(dialogWindow.window, nullptr) << "error " << GetLastError();

  char text[256] = {};
  GetWindowTextA(dialogWindow.window, text, sizeof text);
  EXPECT_STREQ(text, NORRITH_CAPTION);

  std::vector<HWND> children;
  // GW_CHILD gives the top child in Z order and GW_HWNDNEXT the one below it. The dialog manager
  // creates controls in template order, each below the one before, so this walk yields the table's
  // order.
  for (HWND child = GetWindow(dialogWindow.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  // Fatal for the same reason as in the table test: children is indexed below.
  ASSERT_EQ(children.size(), K_CONTROL_COUNT);
  for (size_t i = 0; i < K_CONTROL_COUNT; ++i) {
    SCOPED_TRACE("control #" + std::to_string(i + 1));
    // Ids of -1 come back as -1, so they compare equal to the table's signed value.
    EXPECT_EQ(static_cast<int32_t>(GetDlgCtrlID(children[i])), K_CONTROLS[i].id);
    char className[64] = {};
    GetClassNameA(children[i], className, sizeof className);
    EXPECT_STREQ(className, K_CONTROLS[i].className);
    GetWindowTextA(children[i], text, sizeof text);
    EXPECT_STREQ(text, K_CONTROLS[i].text);
  }
}

}  // namespace
