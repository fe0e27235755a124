// The usage is drawn from the commands' tables; the READMEs are written by
// hand, so this holds them to the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "ctl/CtlCommand.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The word stands alone: not part of a longer option or name.
bool NamesWord(const std::string& text, const std::string& word) {
  const auto partOfName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool startsWord = at == 0 || !partOfName(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool endsWord = end == text.size() || !partOfName(text[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

// Both READMEs a user may read name every command and every option.
TEST(CtlReadmes, NameEveryCommandAndOption) {
  for (const char* readme : {"README.md", "packaging/README-norrithctl.txt"}) {
    SCOPED_TRACE(readme);
    const std::string text = ReadText(std::string(NORRITH_SOURCE_DIR) + "/" + readme);
    ASSERT_FALSE(text.empty());
    for (const CtlCommand& command : CtlCommands()) {
      EXPECT_TRUE(NamesWord(text, std::string("norrithctl ") + command.name)) << command.name;
      for (const OptionRule& option : command.syntax.options) {
        EXPECT_TRUE(NamesWord(text, option.name)) << command.name << " " << option.name;
      }
    }
  }
}

// The zip's texts: README.txt (with norrithctl's part) and the simulated
// camera's README.txt.
std::string ZipText() {
  const std::string root = std::string(NORRITH_SOURCE_DIR) + "/packaging/";
  return ReadText(root + "README.txt.in") + ReadText(root + "README-norrithctl.txt") +
         ReadText(root + "simulated-camera/README.txt");
}

// What the main README documents beyond norrithctl, read from it: camsim's
// commands (in code), the sensor statements it names, and the system menu's
// items (in bold after "system menu").
std::vector<std::string> DocumentedElsewhere(const std::string& readme) {
  std::vector<std::string> found;
  const auto add = [&](const std::string& item) {
    if (std::find(found.begin(), found.end(), item) == found.end()) found.push_back(item);
  };
  const std::pair<std::regex, std::string> patterns[] = {
      {std::regex("`camsim ([a-z]+)"), "camsim "}, {std::regex("\\ncamsim ([a-z]+)"), "camsim "},
      {std::regex("`sensor ([a-z]+)"), "sensor "}};
  for (const auto& [pattern, prefix] : patterns) {
    for (std::sregex_iterator m(readme.begin(), readme.end(), pattern), end; m != end; ++m) add(prefix + (*m)[1].str());
  }
  const std::regex menu("system menu[^*]*\\*\\*([^*]+)\\*\\*");
  for (std::sregex_iterator m(readme.begin(), readme.end(), menu), end; m != end; ++m) add((*m)[1].str());
  return found;
}

TEST(CtlReadmes, TheZipTellsEveryCommandOptionAndMenuItemTheReadmeDocuments) {
  const std::string readme = ReadText(std::string(NORRITH_SOURCE_DIR) + "/README.md");
  const std::string zip = ZipText();
  ASSERT_FALSE(zip.empty());
  const std::vector<std::string> documented = DocumentedElsewhere(readme);
  // The reading finds what it must: camsim's frames, the colour filter and the find dialog's item.
  for (const char* item : {"camsim frames", "camsim attach", "sensor cfa", "Find defects in frames..."}) {
    EXPECT_NE(std::find(documented.begin(), documented.end(), item), documented.end()) << item;
  }
  for (const std::string& item : documented) EXPECT_NE(zip.find(item), std::string::npos) << item;
  for (const CtlCommand& command : CtlCommands()) {
    EXPECT_TRUE(NamesWord(zip, std::string("norrithctl ") + command.name)) << command.name;
    for (const OptionRule& option : command.syntax.options) EXPECT_TRUE(NamesWord(zip, option.name)) << option.name;
  }
  // And how to take frames of a colour sensor with dust, in two lines each.
  for (const char* line : {"camsim frames 1 --dark 16 --flat 16 --out frames", "sensor cfa RGGB", "sensor dust 3"}) {
    EXPECT_NE(zip.find(line), std::string::npos) << line;
  }
}

}  // namespace
