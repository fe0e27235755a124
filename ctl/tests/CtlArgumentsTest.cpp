#include "ctl/CtlArguments.h"

#include <gtest/gtest.h>

namespace {

const std::vector<OptionRule> kOptions = {{"--camera", true}, {"-o", true}, {"--yes", false}};

TEST(CtlArguments, OptionsAndPositionalsInAnyOrder) {
  ParsedArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseArguments({"a.txt", "--yes", "--camera", "7", "-", "--", "--yes"}, kOptions, parsed, error))
      << error;
  EXPECT_EQ(parsed.positionals, (std::vector<std::string>{"a.txt", "-", "--yes"}));
  EXPECT_EQ(parsed.Value("--camera"), std::optional<std::string>("7"));
  EXPECT_TRUE(parsed.Has("--yes"));
  EXPECT_FALSE(parsed.Has("-o"));
  EXPECT_EQ(parsed.Value("-o"), std::nullopt);
}

TEST(CtlArguments, RefusalsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  };
  const Case cases[] = {
      {{"--verbose"}, "Unknown option --verbose."},
      {{"--camera"}, "The option --camera needs a value."},
      {{"--yes", "x", "--yes"}, "The option --yes is given twice."},
      {{"-o", "a", "-o", "b"}, "The option -o is given twice."},
  };
  for (const Case& c : cases) {
    ParsedArguments parsed;
    std::string error;
    EXPECT_FALSE(ParseArguments(c.arguments, kOptions, parsed, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CtlArguments, CameraIdsAreDecimalFromOneTo32Bits) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t id;
  };
  const Case cases[] = {{"1", true, 1},         {"4294967295", true, 4294967295u}, {"0007", true, 7},
                        {"0", false, 0},        {"4294967296", false, 0},         {"99999999999", false, 0},
                        {"", false, 0},         {"-1", false, 0},                 {"+1", false, 0},
                        {"0x10", false, 0},     {"1 ", false, 0},                 {"12a", false, 0}};
  for (const Case& c : cases) {
    std::uint32_t id = 0;
    EXPECT_EQ(ParseCameraId(c.text, id), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

}  // namespace
