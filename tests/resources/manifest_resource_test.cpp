// The application manifest (resource 1 of type RT_MANIFEST) in Norrith.exe.
#include "NorrithImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/NorrithVersion.h"

namespace {

constexpr WORD K_PROCESS_MANIFEST = 1;

// The text of the first start tag named `name`, from '<' to '>'; empty if none.
std::string StartTag(const std::string& xml, const std::string& name) {
  // The character after the name must end it, so a search for "assembly" passes over
  // "<assemblyIdentity". The name must directly follow '<', so a tag written with a namespace
  // prefix is not found.
  for (size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
    const char next = xml[at + 1 + name.size()];
    if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n')
      return xml.substr(at, xml.find('>', at) + 1 - at);
  }
  return {};
}

// Returns the text between the double quotes. The leading space in the search keeps "name" from
// matching the end of a longer attribute name, and "<missing>" tells an absent attribute from an
// empty one.
std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string opening = " " + name + "=\"";
  const size_t at = tag.find(opening);
  if (at == std::string::npos) return "<missing>";
  const size_t start = at + opening.size();
  return tag.substr(start, tag.find('"', start) - start);
}

// The machine field of the image file's PE header, read with the system's own
// header structures; 0 when the file cannot be read as one.
WORD ImageMachine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  IMAGE_DOS_HEADER dos = {};
  if (!file.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return 0;
  DWORD signature = 0;
  IMAGE_FILE_HEADER header = {};
  // e_lfanew is the file offset of the PE signature, and the file header follows directly after
  // it, so the two reads must stay in this order.
  file.seekg(dos.e_lfanew);
  if (!file.read(reinterpret_cast<char*>(&signature), sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
      !file.read(reinterpret_cast<char*>(&header), sizeof header))
    return 0;
  return header.Machine;
}

// Copies the manifest into a string before each test, so the tests can search it as plain text.
class ManifestResource : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_.loaded()) << "cannot load " << image_.path();
    NorrithImage::Bytes bytes;
    ASSERT_TRUE(image_.resource(MAKEINTRESOURCEA(24), K_PROCESS_MANIFEST, bytes)) << "no U.S. English manifest 1";
    // The length comes from the resource size, as the text need not end in a NUL.
    xml_.assign(reinterpret_cast<const char*>(bytes.data), bytes.size);
  }

  NorrithImage image_;
  std::string xml_;
};

TEST_F(ManifestResource, NamesNorrithAtTheProjectVersion) {
  // StartTag returns the first match, so this relies on the program's own identity coming before
  // any other assemblyIdentity.
  const std::string tag = StartTag(xml_, "assemblyIdentity");
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(Attribute(tag, "name"), "Norrith");
  EXPECT_EQ(Attribute(tag, "version"), NORRITH_VERSION_TEXT);
  EXPECT_EQ(Attribute(tag, "type"), "win32");
}

// Windows refuses to start a program whose manifest names another processor.
TEST_F(ManifestResource, NamesTheProcessorOfItsImage) {
  const std::string tag = StartTag(xml_, "assemblyIdentity");
  // Taken from the file's header and not from this program's own build, because the image may be
  // of the other bitness.
  const WORD machine = ImageMachine(image_.path());
  ASSERT_TRUE(machine == IMAGE_FILE_MACHINE_AMD64 || machine == IMAGE_FILE_MACHINE_I386) << "machine " << machine;
  EXPECT_EQ(Attribute(tag, "processorArchitecture"), machine == IMAGE_FILE_MACHINE_AMD64 ? "amd64" : "x86");
}

TEST_F(ManifestResource, RunsAsInvokerWithoutUiAccess) {
  const std::string tag = StartTag(xml_, "requestedExecutionLevel");
  // Gives one clear failure for an absent element instead of two "<missing>" mismatches.
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(Attribute(tag, "level"), "asInvoker");
  EXPECT_EQ(Attribute(tag, "uiAccess"), "false");
}

TEST_F(ManifestResource, DeclaresDpiAwarenessInWindowsSettings) {
  const size_t settings = xml_.find(StartTag(xml_, "windowsSettings"));
  const size_t settingsEnd = xml_.find("</windowsSettings>");
  const std::string tag = StartTag(xml_, "dpiAware");
  ASSERT_FALSE(tag.empty());
  // Position just after the start tag, where the element's text begins. The checks below need it
  // to lie between the opening and closing windowsSettings tags, and the text to be exactly "true"
  // without surrounding spaces.
  const size_t value = xml_.find(tag) + tag.size();
  EXPECT_LT(settings, value);
  EXPECT_EQ(xml_.substr(value, xml_.find("</dpiAware>", value) - value), "true");
  EXPECT_LT(value, settingsEnd);
}

TEST_F(ManifestResource, DependsOnNoOtherAssembly) {
  // StartTag gives an empty string when there is no such element, so these comparisons assert
  // absence.
  EXPECT_EQ(StartTag(xml_, "dependency"), "");
  EXPECT_EQ(StartTag(xml_, "dependentAssembly"), "");
}

// The loader's own manifest parser must accept it, or the process would not start.
TEST_F(ManifestResource, SystemBuildsActivationContextFromIt) {
  // lpSource below points into this string, so it must outlive the CreateActCtxA call.
  const std::string path = image_.path();
  ACTCTXA request = {};
  request.cbSize = sizeof request;
  // Without this flag lpResourceName is ignored.
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEA(K_PROCESS_MANIFEST);
  HANDLE context = CreateActCtxA(&request);
  // CreateActCtxA reports failure as INVALID_HANDLE_VALUE, not as null, and such a handle must not
  // be released.
  EXPECT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  if (context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
}

}  // namespace
