// The usage is drawn from the commands' tables; the READMEs are written by
// hand, so this holds them to the tables.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
