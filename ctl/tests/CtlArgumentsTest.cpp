// The one parser of every subcommand's arguments, and the usage drawn from
// the same tables.
#include "ctl/CtlArguments.h"

#include <gtest/gtest.h>

#include "ctl/CtlCommand.h"
#include "ctl/CtlOptions.h"

namespace {

using Words = std::vector<std::string>;

constexpr OptionRule OUTPUT{"-o", "FILE"};
constexpr OptionRule YES{"--yes"};
constexpr OptionRule FRAMES{"--frame", "FILE", true};
// The syntax most tests share. Naming an operand form at the end is what lets bare arguments
// through; a syntax without one refuses them.
const CommandSyntax SYNTAX = {{CAMERA_OPTION, OUTPUT, YES, FRAMES}, "FILE|-"};

// A lone "-" is an operand in one place and the value of -o in another. After "--" even "--yes"
// and "-x" are operands, which is why --yes is not counted as given twice.
TEST(CtlArguments, OptionsAndOperandsInAnyOrder) {
  ParsedArguments parsed;
  std::string error;
  ASSERT_TRUE(
      ParseArguments({"a.txt", "--yes", "--camera", "7", "-", "-o", "-", "--", "--yes", "-x"}, SYNTAX, parsed, error))
      << error;
  EXPECT_EQ(parsed.operands, (Words{"a.txt", "-", "--yes", "-x"}));
  EXPECT_EQ(parsed.Value(CAMERA_OPTION), std::optional<std::string>("7"));
  EXPECT_EQ(parsed.Value(OUTPUT), std::optional<std::string>("-"));
  EXPECT_TRUE(parsed.Has(YES));
  // A flag that was given still has no value, and an option that was not given has an empty list.
  EXPECT_EQ(parsed.Value(YES), std::nullopt);
  EXPECT_FALSE(parsed.Has(FRAMES));
  EXPECT_EQ(parsed.Values(FRAMES), Words{});
}

TEST(CtlArguments, SeveralValuesRunToTheNextOptionAndAddUp) {
  ParsedArguments parsed;
  std::string error;
  // The first --frame takes a, b and "-" and stops at --yes; the second stops at "--", which
  // leaves d as an operand.
  ASSERT_TRUE(ParseArguments({"--frame", "a", "b", "-", "--yes", "--frame", "c", "--", "d"}, SYNTAX, parsed, error))
      << error;
  EXPECT_EQ(parsed.Values(FRAMES), (Words{"a", "b", "-", "c"}));
  // Each time apart, for options whose first value says what the rest are.
  EXPECT_EQ(parsed.Occurrences(FRAMES), (std::vector<Words>{{"a", "b", "-"}, {"c"}}));
  EXPECT_EQ(parsed.operands, (Words{"d"}));
}

TEST(CtlArguments, RefusalsSayWhatIsWrong) {
  // No operand form here, so a bare argument is unexpected. The text on --yes makes it required
  // and is the message shown when it is missing.
  const CommandSyntax required = {{{"--yes", nullptr, false, "Confirm with --yes."}, {"-o", "FILE"}}};
  struct Case {
    Words arguments;
    const CommandSyntax& syntax;
    const char* error;
  };
  // A value may not be empty or start with a dash, apart from a lone "-". The second row shows
  // that a missing required option is reported before the unexpected operand.
  const Case cases[] = {
      {{"--verbose"}, SYNTAX, "Unknown option --verbose."},
      {{"-"}, required, "Confirm with --yes."},
      {{"--camera"}, SYNTAX, "The option --camera needs a value."},
      {{"--camera", ""}, SYNTAX, "The option --camera needs a value."},
      {{"--camera", "--yes"}, SYNTAX, "The option --camera needs a value."},
      {{"--camera", "-1"}, SYNTAX, "The option --camera needs a value."},
      {{"--frame", "--yes"}, SYNTAX, "The option --frame needs a value."},
      {{"--yes", "x", "--yes"}, SYNTAX, "The option --yes is given twice."},
      {{"-o", "a", "-o", "b"}, SYNTAX, "The option -o is given twice."},
      {{"--yes", "x"}, required, "Unexpected argument x."},
      {{"--yes", "--", "-o"}, required, "Unexpected argument -o."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ParsedArguments parsed;
    std::string error;
    EXPECT_FALSE(ParseArguments(c.arguments, c.syntax, parsed, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(CtlArguments, CameraIdsAreDecimalFromOneTo32Bits) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t id;
  };
  // 4294967295 is the largest 32-bit number. Cut to 32 bits, 4294967296 would become 0 and
  // 99999999999 would become 1215752191, so both must be refused rather than wrapped. Leading
  // zeros do not make a number octal.
  const Case cases[] = {{"1", true, 1},           {"4294967295", true, 4294967295u},
                        {"0007", true, 7},        {"0", false, 0},
                        {"4294967296", false, 0}, {"99999999999", false, 0},
                        {"", false, 0},           {"-1", false, 0},
                        {"+1", false, 0},         {"0x10", false, 0},
                        {"1 ", false, 0},         {"12a", false, 0}};
  for (const Case& c : cases) {
    std::uint32_t id = 0;
    EXPECT_EQ(ParseCameraId(c.text, id), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

// An option with a required text stands bare, the others stand in brackets, and one that takes
// several values gets "..." after its value.
TEST(CtlArguments, SynopsisShowsRequiredOptionsBareAndTheRestInBrackets) {
  const CommandSyntax syntax = {
      {{"--dark", "FILE", true, "needed"}, {"--flat", "FILE", true}, CAMERA_OPTION, {"--yes", nullptr, false, "y"}},
      "FILE|-"};
  EXPECT_EQ(Synopsis("cmd", syntax), "cmd --dark FILE... [--flat FILE...] [--camera ID] --yes FILE|-");
  EXPECT_EQ(Synopsis("cameras", CommandSyntax{{{"--json"}}}), "cameras [--json]");
}

TEST(CtlArguments, OptionsWithinOthersAndAlternatives) {
  // The fifth field names the option a rule depends on, the sixth says what for, and a final true
  // makes the rule an alternative to the one before it.
  const CommandSyntax syntax = {{CAMERA_OPTION,
                                 {"--write", nullptr, false, nullptr, "--camera", "the camera to write to"},
                                 {"--into", "DIR", false, nullptr, "--write"},
                                 {"--nowhere", nullptr, false, nullptr, "--write", nullptr, true},
                                 {"--a"},
                                 {"--b", nullptr, false, nullptr, nullptr, nullptr, true}}};
  // Each dependent option is nested in the brackets of the one it needs, so --into and --nowhere
  // appear only within --write, and --write only within --camera.
  EXPECT_EQ(Synopsis("cmd", syntax), "cmd [--camera ID [--write [--into DIR | --nowhere]]] [--a | --b]");
  struct Case {
    Words arguments;
    const char* error;  // none: accepted
  };
  // --nowhere gives no reason for its need, so its message ends after "--write". Given as --b --a,
  // the two alternatives are still named in the order of the syntax.
  const Case cases[] = {
      {{"--camera", "1", "--write", "--into", "d"}, nullptr},
      {{"--b", "--camera", "1"}, nullptr},
      {{"--write"}, "The option --write needs --camera ID: the camera to write to."},
      {{"--camera", "1", "--nowhere"}, "The option --nowhere needs --write."},
      {{"--camera", "1", "--write", "--nowhere", "--into", "d"},
       "The options --into and --nowhere cannot be used together."},
      {{"--b", "--a"}, "The options --a and --b cannot be used together."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ParsedArguments parsed;
    std::string error;
    EXPECT_EQ(ParseArguments(c.arguments, syntax, parsed, error), c.error == nullptr);
    EXPECT_EQ(error, c.error == nullptr ? "" : c.error);
  }
}

}  // namespace
