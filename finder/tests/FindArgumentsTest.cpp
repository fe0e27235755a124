// The command line of `find`: what each option records, and each misuse
// refused with its message.
#include "finder/FindArguments.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Args = std::vector<std::string>;

// A file list runs until the next option, so one command line can mix lists, single values and the
// bare flag --write, in no fixed order. The repeated --dark at the end checks that a list can be
// taken up again after other options.
TEST(FindArguments, RecordsEveryOption) {
  FindRequest r;
  std::string error;
  ASSERT_TRUE(ParseFindArguments({"--dark", "d1.pgm", "d2.pgm", "--flat", "f1.png", "--keep", "kept.txt", "--raw",
                                  "640x480x16", "--sigma", "7.5", "-o", "table.txt", "--map", "map.svg", "--camera",
                                  "12", "--write", "--dark", "d3.pgm"},
                                 r, error))
      << error;
  // The second --dark adds to the first one's files and keeps their order: d1 and d2, then d3.
  EXPECT_EQ(r.darkPaths, (Args{"d1.pgm", "d2.pgm", "d3.pgm"}));
  EXPECT_EQ(r.flatPaths, (Args{"f1.png"}));
  EXPECT_EQ(r.keepPath, "kept.txt");
  // An assertion that stops the test, since the lines below dereference the optional.
  ASSERT_TRUE(r.raw.has_value());
  EXPECT_EQ(r.raw->width, 640u);
  EXPECT_EQ(r.raw->height, 480u);
  EXPECT_EQ(r.raw->bits, 16u);
  // 7.5 has an exact binary form, so plain equality holds for the parsed number.
  EXPECT_EQ(r.sigma, 7.5);
  EXPECT_EQ(r.outputPath, "table.txt");
  EXPECT_EQ(r.mapPath, "map.svg");
  EXPECT_EQ(r.cameraId, "12");
  EXPECT_TRUE(r.write);
  // The limits stay empty because --camera is given here, and the two options exclude each other
  // (see limitsAndCamera below).
  EXPECT_FALSE(r.limits.has_value());
}

// An empty optional stands both for no --cfa and for "auto", while "none" is a stated answer,
// ColourFilter::None. The lower-case "gbrg" must be accepted too.
TEST(FindArguments, ColourFilterIsStatedOrLeftToTheFlats) {
  struct Case {
    Args args;
    std::optional<ColourFilter> cfa;
  };
  for (const Case& c : {Case{{"--dark", "d.pgm"}, std::nullopt}, Case{{"--dark", "d.pgm", "--cfa", "auto"}, std::nullopt},
                        Case{{"--cfa", "gbrg", "--dark", "d.pgm"}, ColourFilter::GBRG},
                        Case{{"--dark", "d.pgm", "--cfa", "none"}, ColourFilter::None}}) {
    // A fresh request for each case, so that no filter recorded by an earlier one can satisfy the
    // comparison.
    FindRequest r;
    std::string error;
    ASSERT_TRUE(ParseFindArguments(c.args, r, error)) << error;
    EXPECT_EQ(r.cfa, c.cfa);
  }
  // An unlisted pattern, then two repeats. "auto" twice matters because "auto" leaves the filter
  // empty: a repeat can't be noticed by looking at whether r.cfa is already set.
  for (const Args& bad : {Args{"--dark", "d.pgm", "--cfa", "RGBG"}, Args{"--dark", "d.pgm", "--cfa", "RGGB", "--cfa", "none"},
                          Args{"--dark", "d.pgm", "--cfa", "auto", "--cfa", "auto"}}) {
    FindRequest r;
    std::string error;
    EXPECT_FALSE(ParseFindArguments(bad, r, error));
    // rfind from position 0 is a prefix test: the message must begin with this text, and the
    // quoted value after it is left open.
    EXPECT_EQ(error.rfind("--cfa needs RGGB, GRBG, GBRG, BGGR, none or auto, once, not \"", 0), 0u) << error;
  }
}

TEST(FindArguments, DefaultsAndLimits) {
  FindRequest r;
  std::string error;
  ASSERT_TRUE(ParseFindArguments({"--limits", "2048,1536,256", "--dark", "d.pgm"}, r, error)) << error;
  ASSERT_TRUE(r.limits.has_value());
  EXPECT_EQ(r.limits->width, 2048);
  EXPECT_EQ(r.limits->height, 1536);
  EXPECT_EQ(r.limits->capacity, 256u);
  // Compared by name, so a changed default needs no edit here.
  EXPECT_EQ(r.sigma, DEFAULT_FIND_SIGMA);
  EXPECT_TRUE(r.flatPaths.empty());
  EXPECT_TRUE(r.outputPath.empty());
  EXPECT_FALSE(r.write);
}

// One refused command line. The name becomes part of the test's name, so it must be unique in the
// list and hold only letters, digits or underscores.
struct Misuse {
  const char* name;
  Args args;
  const char* message;
};

class FindArgumentsMisuse : public ::testing::TestWithParam<Misuse> {};

// The whole message is compared, so rewording one in the parser means changing its row below.
TEST_P(FindArgumentsMisuse, IsRefusedWithItsMessage) {
  FindRequest r;
  std::string error;
  EXPECT_FALSE(ParseFindArguments(GetParam().args, r, error));
  EXPECT_EQ(error, GetParam().message);
}

// Several rows sit just past a bound: capacity 1073741824 is one above the largest allowed, and
// side 65536 one above 65535. In rawSigned the value begins with a dash, so it counts as a missing
// value and not as a bad layout. The lambda at the end names each test after its row, such as
// "rawBits", in place of an index.
INSTANTIATE_TEST_SUITE_P(
    Finder, FindArgumentsMisuse,
    ::testing::Values(
        Misuse{"noDark", {"--flat", "f.pgm"}, "--dark needs at least one frame file"},
        Misuse{"darkWithoutFiles", {"--dark", "--flat", "f.pgm"}, "--dark needs at least one frame file"},
        Misuse{"unknown", {"--dark", "d.pgm", "--fast"}, "unknown argument \"--fast\""},
        Misuse{"sigmaText", {"--dark", "d.pgm", "--sigma", "six"},
               "--sigma needs a number from 1 to 1000 (spreads of the noise), not \"six\""},
        Misuse{"sigmaTooLow", {"--dark", "d.pgm", "--sigma", "0.5"},
               "--sigma needs a number from 1 to 1000 (spreads of the noise), not \"0.5\""},
        Misuse{"sigmaNotFinite", {"--dark", "d.pgm", "--sigma", "inf"},
               "--sigma needs a number from 1 to 1000 (spreads of the noise), not \"inf\""},
        Misuse{"sigmaMissing", {"--dark", "d.pgm", "--sigma"}, "--sigma needs a value"},
        Misuse{"limitsTwoNumbers", {"--dark", "d.pgm", "--limits", "2048,1536"},
               "--limits needs WIDTH,HEIGHT,CAPACITY (width and height from 1, capacity up to 1073741823 entries), "
               "not \"2048,1536\""},
        Misuse{"limitsZeroWidth", {"--dark", "d.pgm", "--limits", "0,1536,256"},
               "--limits needs WIDTH,HEIGHT,CAPACITY (width and height from 1, capacity up to 1073741823 entries), "
               "not \"0,1536,256\""},
        Misuse{"limitsTrailing", {"--dark", "d.pgm", "--limits", "2048,1536,256,"},
               "--limits needs WIDTH,HEIGHT,CAPACITY (width and height from 1, capacity up to 1073741823 entries), "
               "not \"2048,1536,256,\""},
        Misuse{"limitsCapacityTooLarge", {"--dark", "d.pgm", "--limits", "2048,1536,1073741824"},
               "--limits needs WIDTH,HEIGHT,CAPACITY (width and height from 1, capacity up to 1073741823 entries), "
               "not \"2048,1536,1073741824\""},
        Misuse{"rawBits", {"--dark", "d.raw", "--raw", "640x480x12"},
               "--raw: raw layout \"640x480x12\": bits must be 8 or 16"},
        Misuse{"rawSide", {"--dark", "d.raw", "--raw", "65536x480x16"},
               "--raw: raw layout \"65536x480x16\": width and height must be 1 to 65535"},
        Misuse{"rawShape", {"--dark", "d.raw", "--raw", "640x480"},
               "--raw: raw layout \"640x480\" is not WIDTHxHEIGHTxBITS or WIDTHxHEIGHT:FORMAT (for example 2048x1536x16 or 2048x1536:Mono12p)"},
        Misuse{"rawTwice", {"--dark", "d.raw", "--raw", "640x480x16", "--raw", "640x480x8"}, "--raw is given twice"},
        Misuse{"rawSigned", {"--dark", "d.raw", "--raw", "-640x480x16"}, "--raw needs a value"},
        Misuse{"outputTwice", {"--dark", "d.pgm", "-o", "a.txt", "-o", "b.txt"}, "-o is given twice"},
        Misuse{"limitsAndCamera", {"--dark", "d.pgm", "--limits", "64,48,8", "--camera", "3"},
               "--limits and --camera cannot be used together: the camera gives the limits"}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.name); });

}  // namespace
