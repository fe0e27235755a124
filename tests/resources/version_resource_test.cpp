// The version resource (1) as compiled into Norrith.exe.
#include "NorrithImage.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/NorrithVersion.h"

namespace {

// Loads the built Norrith.exe image, takes its version resource out and parses it into a tree of
// nodes, then checks that tree against the NORRITH_VERSION macros. The fixture loads and parses
// before each test, so a test body starts from a root node with a known key. The tests then cover
// the binary fixed block, the string table and the translation value.
constexpr WORD K_VERSION_INFO = 1;
// Packs two parts into one DWORD as VS_FIXEDFILEINFO does, the first in the high word: major 2 and
// minor 3 would give 0x00020003. Each part has to fit in 16 bits.
constexpr DWORD K_VERSION_MS = (NORRITH_VERSION_MAJOR << 16) | NORRITH_VERSION_MINOR;
constexpr DWORD K_VERSION_LS = (NORRITH_VERSION_PATCH << 16) | NORRITH_VERSION_TWEAK;

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test works on an
    // unparsed root_.
    ASSERT_TRUE(image_.loaded()) << "cannot load " << image_.path();
    ASSERT_TRUE(image_.resource(MAKEINTRESOURCEA(16), K_VERSION_INFO, bytes_)) << "no U.S. English version resource";
    ASSERT_TRUE(ParseVersionInfo(bytes_.data, bytes_.size, root_)) << "malformed version resource";
    ASSERT_EQ(root_.key, "VS_VERSION_INFO");
  }

  NorrithImage image_;
  NorrithImage::Bytes bytes_;
  VersionNode root_;
};

TEST_F(VersionResource, FixedInfoIsTheProjectVersion) {
  ASSERT_FALSE(root_.isText);
  ASSERT_EQ(root_.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  // Copied, not cast, because the value is a plain byte vector; the size check above keeps the
  // copy inside it.
  std::memcpy(&info, root_.value.data(), sizeof info);

  struct Field {
    const char* name;
    DWORD actual;
    DWORD expected;
  };
  const Field fields[] = {
      {"dwSignature", info.dwSignature, 0xFEEF04BD},
      {"dwStrucVersion", info.dwStrucVersion, 0x00010000},
      {"dwFileVersionMS", info.dwFileVersionMS, K_VERSION_MS},
      {"dwFileVersionLS", info.dwFileVersionLS, K_VERSION_LS},
      {"dwProductVersionMS", info.dwProductVersionMS, K_VERSION_MS},
      {"dwProductVersionLS", info.dwProductVersionLS, K_VERSION_LS},
      {"dwFileFlagsMask", info.dwFileFlagsMask, 0x3F},
      {"dwFileFlags", info.dwFileFlags, 0},
      {"dwFileOS", info.dwFileOS, VOS_NT_WINDOWS32},
      {"dwFileType", info.dwFileType, VFT_APP},
      {"dwFileSubtype", info.dwFileSubtype, 0},
  };
  for (const Field& field : fields) EXPECT_EQ(field.actual, field.expected) << field.name;
}

TEST_F(VersionResource, OneUsEnglishUnicodeStringTable) {
  const VersionNode* strings = root_.child("StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u);
  const VersionNode& table = strings->children[0];
  EXPECT_EQ(table.key, "040904B0");

  struct Entry {
    const char* key;
    const char* value;  // nullptr: any non-empty text
  };
  const Entry entries[] = {
      {"FileVersion", NORRITH_VERSION_TEXT},
      {"ProductVersion", NORRITH_VERSION_TEXT},
      {"ProductName", "Norrith"},
      {"OriginalFilename", "Norrith.exe"},
      {"FileDescription", nullptr},
      {"InternalName", nullptr},
      {"CompanyName", nullptr},
      {"LegalCopyright", nullptr},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.key);
    const VersionNode* node = table.child(entry.key);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isText);
    if (entry.value)
      EXPECT_EQ(node->text(), entry.value);
    else
      EXPECT_FALSE(node->text().empty());
  }
}

TEST_F(VersionResource, TranslationIsUsEnglishUnicode) {
  const VersionNode* var = root_.child("VarFileInfo");
  ASSERT_NE(var, nullptr);
  const VersionNode* translation = var->child("Translation");
  ASSERT_NE(translation, nullptr);
  EXPECT_FALSE(translation->isText);
  // Two little-endian words: 0x0409, then 0x04B0. They must name the same pair as the string
  // table's key, 040904B0.
  const std::vector<uint8_t> languageThenCodePage = {0x09, 0x04, 0xB0, 0x04};
  EXPECT_EQ(translation->value, languageThenCodePage);
}

}  // namespace
