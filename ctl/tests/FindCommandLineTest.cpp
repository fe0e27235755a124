// find's command line as the report records it: read back by the rules a
// Windows program's command line is split by, it gives the same words; and
// the find dialog's equivalent of its request gives the same request when
// norrithctl reads it.
#include "ctl/FindCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ctl/CtlCommand.h"
#include "ctl/FindOptions.h"

namespace {

using Words = std::vector<std::string>;

// The C runtime's reading of a command line into words, written from its
// rules: blanks split words outside quotes; a quote opens or closes; 2n
// backslashes before a quote are n and the quote acts, 2n+1 are n and a
// literal quote; backslashes elsewhere are themselves.
Words SplitCommandLine(const std::string& line) {
  Words words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (true) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == n) return words;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        for (; i < n && line[i] == '\\'; ++i) ++backslashes;
        if (i < n && line[i] == '"') {
          word.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            word += '"';
            ++i;
          }
        } else {
          word.append(backslashes, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        word += line[i++];
      }
    }
    words.push_back(word);
  }
}

// The words after "norrithctl find".
Words ReadBack(const std::string& line) {
  Words words = SplitCommandLine(line);
  EXPECT_GE(words.size(), 2u);
  if (words.size() < 2) return {};
  EXPECT_EQ(words[0], "norrithctl");
  EXPECT_EQ(words[1], "find");
  return Words(words.begin() + 2, words.end());
}

const CommandSyntax& FindSyntax() {
  const auto& commands = CtlCommands();
  return std::find_if(commands.begin(), commands.end(),
                      [](const CtlCommand& c) { return std::string(c.name) == "find"; })
      ->syntax;
}

TEST(FindCommandLine, EveryWordReadsBackAsGiven) {
  const Words words = {"--dark",
                       "C:\\Frames at 10 ms\\dark 1.pgm",
                       "plain.pgm",
                       "",
                       "C:\\folder with blanks\\",
                       "\\\\server\\share\\d.pgm",
                       "say \"cheese\"",
                       "back\\\\\"slash",
                       "tab\there",
                       "trailing\\"};
  const std::string line = FindCommandLine(words);
  EXPECT_EQ(ReadBack(line), words) << line;
  // Quoted only where needed, and as a person would write it there.
  EXPECT_NE(line.find(" plain.pgm "), std::string::npos) << line;
  EXPECT_NE(line.find(" \"C:\\Frames at 10 ms\\dark 1.pgm\" "), std::string::npos) << line;
}

TEST(FindCommandLine, TheDialogsRequestIsTheOneNorrithctlReadsBack) {
  FindRequest dialog;
  dialog.darkGroups = {{0.01, {"C:\\Frames at 10 ms\\dark 1.pgm", "C:\\Frames at 10 ms\\dark 2.pgm"}},
                       {1.5, {"C:\\long\\dark-1.pgm"}},
                       {0.000250, {"C:\\short ones\\d.pgm"}}};
  dialog.use.exposure = 4.25;
  dialog.flatPaths = {"C:\\Flat frames\\flat 1.pgm", "C:\\flats\\flat-2.tif"};
  dialog.cfa = ColourFilter::GRBG;
  dialog.sigma = 4.7;
  dialog.mapPath = "C:\\Temp\\map.svg";  // the dialog's own files, not the command's
  const std::string line = FindCommandLine(FindRequestWords(dialog, 7));

  ParsedArguments parsed;
  std::string error;
  FindOptions options;
  ASSERT_TRUE(ParseArguments(ReadBack(line), FindSyntax(), parsed, error)) << error << "\n" << line;
  ASSERT_TRUE(ReadFindOptions(parsed, options, error)) << error << "\n" << line;
  const FindRequest& ctl = options.request;
  ASSERT_EQ(ctl.darkGroups.size(), dialog.darkGroups.size()) << line;
  for (std::size_t g = 0; g < ctl.darkGroups.size(); ++g) {
    EXPECT_DOUBLE_EQ(ctl.darkGroups[g].exposure, dialog.darkGroups[g].exposure) << line;
    EXPECT_EQ(ctl.darkGroups[g].paths, dialog.darkGroups[g].paths);
  }
  EXPECT_TRUE(ctl.darkPaths.empty());
  EXPECT_DOUBLE_EQ(ctl.use.exposure, 4.25);
  EXPECT_FALSE(ctl.use.temperatureGiven);
  EXPECT_EQ(ctl.flatPaths, dialog.flatPaths);
  EXPECT_EQ(ctl.cfa, dialog.cfa);
  EXPECT_EQ(ctl.sigma, 4.7);
  EXPECT_EQ(options.cameraId, std::optional<std::uint32_t>(7));
  EXPECT_TRUE(ctl.mapPath.empty()) << line;
  EXPECT_EQ(ctl.outputPath, STANDARD_OUTPUT_PATH);

  // Plain dark frames, the temperatures, the default threshold and no camera.
  FindRequest plain;
  plain.darkPaths = {"C:\\My Frames\\dark.pgm"};
  plain.sigma = DEFAULT_FIND_SIGMA;
  EXPECT_EQ(FindCommandLine(FindRequestWords(plain, 0)),
            "norrithctl find --dark \"C:\\My Frames\\dark.pgm\" --sigma 6");
  FindRequest warm;
  warm.darkGroups = {{0.1, {"a.pgm"}}, {1.0, {"b.pgm"}}};
  warm.use.temperatureGiven = true;
  warm.use.framesTemperature = 25;
  warm.use.useTemperature = -5.5;
  warm.use.doubling = 6.5;
  ASSERT_TRUE(ParseArguments(ReadBack(FindCommandLine(FindRequestWords(warm, 0))), FindSyntax(), parsed, error))
      << error;
  ASSERT_TRUE(ReadFindOptions(parsed, options, error)) << error;
  EXPECT_TRUE(options.request.use.temperatureGiven);
  EXPECT_DOUBLE_EQ(options.request.use.framesTemperature, 25);
  EXPECT_DOUBLE_EQ(options.request.use.useTemperature, -5.5);
  EXPECT_DOUBLE_EQ(options.request.use.doubling, 6.5);
  EXPECT_FALSE(options.cameraId.has_value());
}

}  // namespace
