// Wildcards in frame arguments, expanded by the program: in a folder of
// planted files, each pattern against the list of names it must give.
#include "ctl/FramePatterns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

class FramePatterns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("norrith-patterns-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "frames" / "dark-sub.pgm");  // a folder: never a frame
    for (const char* name : {"dark-010.pgm", "dark-002.pgm", "dark-001.pgm", "Dark-003.PGM", "dark-1.pgm.bak",
                             "flat-001.pgm", "flat-002.pgm", "notes.txt"}) {
      std::ofstream(folder_ / "frames" / name) << "P5";
    }
#ifndef _WIN32
    std::ofstream(folder_ / "odd*name.pgm") << "P5";  // an existing file is taken as named, wildcard or not
#endif
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string At(const std::string& relative) const { return folder_.string() + "/" + relative; }

  std::filesystem::path folder_;
};

TEST_F(FramePatterns, ExpandsEachPatternSortedByNameAndKeepsOtherArguments) {
  const std::string frames = At("frames/");
  struct Case {
    Paths given, expected;
  };
  std::vector<Case> cases = {
      // Sorted by name (letters' case aside), the folder as written.
      {{frames + "dark-*.pgm"},
       {frames + "dark-001.pgm", frames + "dark-002.pgm", frames + "Dark-003.PGM", frames + "dark-010.pgm"}},
      {{frames + "dark-00?.pgm"}, {frames + "dark-001.pgm", frames + "dark-002.pgm", frames + "Dark-003.PGM"}},
      {{frames + "*-001.*"}, {frames + "dark-001.pgm", frames + "flat-001.pgm"}},
      // In the order given, a pattern among plain names.
      {{"x.pgm", frames + "flat-*", "y.pgm"}, {"x.pgm", frames + "flat-001.pgm", frames + "flat-002.pgm", "y.pgm"}},
      // No wildcard: kept though the file does not exist (the reader says so).
      {{frames + "missing.pgm"}, {frames + "missing.pgm"}},
      {{frames + "dark-1.pgm*"}, {frames + "dark-1.pgm.bak"}},
  };
#ifndef _WIN32  // Windows allows no '*' in a name
  cases.push_back({{At("odd*name.pgm")}, {At("odd*name.pgm")}});
#endif
  for (const Case& c : cases) {
    Paths paths = c.given;
    std::string error;
    EXPECT_TRUE(ExpandFramePatterns("--dark", paths, error)) << error;
    EXPECT_EQ(paths, c.expected) << c.given[0];
  }
}

TEST_F(FramePatterns, RefusesAPatternThatMatchesNothingOrWildcardsInAFolder) {
  const struct {
    std::string given, error;
  } cases[] = {
      {At("frames/dark-*.tif"), "The option --flat is refused: \"" + At("frames/dark-*.tif") + "\" matches no file."},
      {At("frames/dark-sub.pg?"),
       "The option --flat is refused: \"" + At("frames/dark-sub.pg?") + "\" matches no file."},
      {At("missing/*.pgm"), "The option --flat is refused: \"" + At("missing/*.pgm") + "\" matches no file."},
      {At("fr*/dark-001.pgm"), "The option --flat is refused: \"" + At("fr*/dark-001.pgm") +
                                   "\" has a wildcard in a folder's name; only the file's name may have one."},
  };
  for (const auto& c : cases) {
    Paths paths = {c.given};
    std::string error;
    EXPECT_FALSE(ExpandFramePatterns("--flat", paths, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(NameMatches, StarsAndQuestionMarksAgainstNames) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "a", true},           {"*", "", true},          {"?", "", false},           {"a*b*c", "aXbYbc", true},
      {"a*b*c", "aXbYbd", false}, {"*.pgm", "x.PGM", true}, {"*.pgm", "x.pgmx", false}, {"d?-*", "dk-1", true},
      {"d?-*", "d-1", false},     {"**x", "yyx", true},     {"*x*", "abc", false},      {"abc", "abcd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
