// The usage is drawn from the commands' tables and the statuses are the
// exit-status enum's; the READMEs are written by hand, so this holds them,
// usage blocks and status tables in full, to the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/CtlCommand.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOptions.h"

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

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::size_t Indent(const std::string& line) { return line.find_first_not_of(' '); }

// The words with every run of spaces made one.
std::string Collapsed(const std::string& text) {
  std::istringstream in(text);
  std::string collapsed;
  for (std::string word; in >> word;) collapsed += (collapsed.empty() ? "" : " ") + word;
  return collapsed;
}

// The usage blocks of a README: a block starts at a line that begins, after
// its indent, with "norrithctl " and holds a "[" (an example holds none); a
// line with the same indent and "norrithctl " starts the next usage, a line
// indented deeper continues the one before, and any other line ends the
// block. Each usage is given on one line, its spaces collapsed.
std::vector<std::vector<std::string>> UsageBlocks(const std::string& text) {
  std::vector<std::vector<std::string>> blocks;
  const std::vector<std::string> lines = Lines(text);
  const auto startsUsage = [](const std::string& line, std::size_t indent) {
    return line.compare(indent, 11, "norrithctl ") == 0;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t indent = Indent(lines[i]);
    if (indent == std::string::npos || !startsUsage(lines[i], indent) || lines[i].find('[') == std::string::npos) {
      continue;
    }
    std::vector<std::string> block{lines[i]};
    for (++i; i < lines.size(); ++i) {
      const std::size_t next = Indent(lines[i]);
      if (next == indent && startsUsage(lines[i], indent)) {
        block.push_back(lines[i]);
      } else if (next != std::string::npos && next > indent) {
        block.back() += " " + lines[i];
      } else {
        break;
      }
    }
    for (std::string& usage : block) usage = Collapsed(usage);
    blocks.push_back(block);
  }
  return blocks;
}

struct StatusRow {
  int status;
  std::string meaning;
};

// README.md's table: "| N | MEANING |" rows under "| exit status | meaning |".
std::vector<StatusRow> MarkdownStatusRows(const std::string& text) {
  std::vector<StatusRow> rows;
  const std::vector<std::string> lines = Lines(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != "| exit status | meaning |") ++i;
  const std::regex row(R"(\| (\d+) \| (.*) \|)");
  for (i += 2; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i) {
    std::smatch match;
    if (!std::regex_match(lines[i], match, row)) {
      rows.push_back({-1, lines[i]});
      continue;
    }
    rows.push_back({std::stoi(match[1]), match[2]});
  }
  return rows;
}

// The release README's list: "  N  MEANING" rows, continued by lines indented
// five spaces, ending at a blank line.
std::vector<StatusRow> PlainStatusRows(const std::string& text) {
  std::vector<StatusRow> rows;
  const std::regex first(R"(  (\d+)  (\S.*))");
  const std::regex more(R"(     (\S.*))");
  for (const std::string& line : Lines(text)) {
    std::smatch match;
    if (std::regex_match(line, match, first)) {
      rows.push_back({std::stoi(match[1]), match[2]});
    } else if (!rows.empty() && std::regex_match(line, match, more)) {
      rows.back().meaning += " " + std::string(match[1]);
    } else if (!rows.empty()) {
      break;
    }
  }
  return rows;
}

struct Readme {
  const char* path;
  std::vector<StatusRow> (*statusRows)(const std::string& text);
};
const Readme READMES[] = {{"README.md", &MarkdownStatusRows}, {"packaging/README-norrithctl.txt", &PlainStatusRows}};

std::string ReadReadme(const Readme& readme) { return ReadText(std::string(NORRITH_SOURCE_DIR) + "/" + readme.path); }

std::vector<std::string> EveryUsage() {
  std::vector<std::string> usage;
  for (const CtlCommand& command : CtlCommands())
    usage.push_back("norrithctl " + Synopsis(command.name, command.syntax));
  return usage;
}

// Every usage a README shows is its command's, word for word, and one block
// shows every command's, in the order of --help.
TEST(CtlReadmes, UsageBlocksAreTheCommandTablesUsage) {
  const std::vector<std::string> every = EveryUsage();
  for (const Readme& readme : READMES) {
    SCOPED_TRACE(readme.path);
    const std::vector<std::vector<std::string>> blocks = UsageBlocks(ReadReadme(readme));
    ASSERT_FALSE(blocks.empty());
    bool whole = false;
    for (const std::vector<std::string>& block : blocks) {
      whole = whole || block == every;
      for (const std::string& usage : block) {
        const std::string name = usage.substr(11, usage.find(' ', 11) - 11);
        const auto command = std::find_if(every.begin(), every.end(), [&](const std::string& known) {
          return known.compare(0, 12 + name.size(), "norrithctl " + name + " ") == 0;
        });
        ASSERT_NE(command, every.end()) << "no command " << name;
        EXPECT_EQ(usage, *command);
      }
    }
    EXPECT_TRUE(whole) << "no block lists every command's usage in order";
  }
}

// Both status tables list every exit status once, in order, each beginning
// with its meaning; an output that cannot be written is named under its status.
TEST(CtlReadmes, StatusTablesAreTheExitStatuses) {
  const OptionRule* outputs[] = {&OUTPUT_OPTION, &MAP_OPTION, &REPORT_OPTION};
  for (const Readme& readme : READMES) {
    SCOPED_TRACE(readme.path);
    const std::vector<StatusRow> rows = readme.statusRows(ReadReadme(readme));
    ASSERT_EQ(rows.size(), std::size(CTL_EXIT_MEANINGS));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].status, CTL_EXIT_MEANINGS[i].status) << rows[i].meaning;
      EXPECT_EQ(rows[i].meaning.rfind(CTL_EXIT_MEANINGS[i].meaning, 0), 0u)
          << rows[i].meaning << "\nshould begin with: " << CTL_EXIT_MEANINGS[i].meaning;
    }
    for (const OptionRule* output : outputs) {
      EXPECT_TRUE(NamesWord(rows[CTL_EXIT_OUTPUT_FAILED].meaning, output->name)) << output->name;
    }
  }
}

// Both READMEs a user may read name every command and every option.
TEST(CtlReadmes, NameEveryCommandAndOption) {
  for (const Readme& readme : READMES) {
    SCOPED_TRACE(readme.path);
    const std::string text = ReadReadme(readme);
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
  const std::pair<std::regex, std::string> patterns[] = {{std::regex("`camsim ([a-z]+)"), "camsim "},
                                                         {std::regex("\\ncamsim ([a-z]+)"), "camsim "},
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
