// The command line of `find`, read by the commands' one parser: what each
// option records, and each misuse refused with its message.
#include "ctl/FindOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ctl/CtlCommand.h"

namespace {

using Args = std::vector<std::string>;

// Looks the syntax up in the program's own command table, so these tests parse with the same
// option rules as the command and need no copy of them. The result of the search is dereferenced
// at once, so the table must hold an entry whose name is exactly "find". The reference returned
// points into that table.
const CommandSyntax& FindSyntax() {
  const auto& commands = CtlCommands();
  // Wrapping the name in std::string makes == compare the characters, not pointers.
  return std::find_if(commands.begin(), commands.end(),
                      [](const CtlCommand& c) { return std::string(c.name) == "find"; })
      ->syntax;
}

// Runs both stages of reading: ParseArguments splits the words by the syntax, then ReadFindOptions
// turns the result into typed options. The && stops at the first failure, so error holds the
// message of the stage that refused, and the second stage never sees a half-parsed line. The
// parsed words are local, so nothing from one call counts as "given twice" in the next.
bool ReadFind(const Args& args, FindOptions& options, std::string& error) {
  ParsedArguments parsed;
  return ParseArguments(args, FindSyntax(), parsed, error) && ReadFindOptions(parsed, options, error);
}

// One long command line, with --dark given at both ends, so that options in between must end its
// list of files without closing it for good.
TEST(FindOptions, RecordsEveryOption) {
  FindOptions o;
  std::string error;
  ASSERT_TRUE(
      ReadFind({"--dark",   "d1.pgm", "d2.pgm",    "--flat",       "f1.png",  "--raw",    "640x480x16", "--sigma",
                "7.5",      "-o",     "table.txt", "--map",        "map.svg", "--report", "r.html",     "--progress",
                "--camera", "12",     "--write",   "--backup-dir", "saved",   "--dark",   "d3.pgm"},
               o, error))
      << error;
  const FindRequest& r = o.request;
  // A repeated --dark adds to the list in the order given; a repeated -o, --raw, --limits or --cfa
  // is refused instead, as the misuse table below shows.
  EXPECT_EQ(r.darkPaths, (Args{"d1.pgm", "d2.pgm", "d3.pgm"}));
  EXPECT_EQ(r.flatPaths, (Args{"f1.png"}));
  ASSERT_TRUE(r.raw.has_value());
  EXPECT_EQ(r.raw->width, 640u);
  EXPECT_EQ(r.raw->height, 480u);
  EXPECT_EQ(r.raw->bits, 16u);
  // 7.5 has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(r.sigma, 7.5);
  EXPECT_EQ(r.outputPath, "table.txt");
  EXPECT_EQ(r.mapPath, "map.svg");
  EXPECT_EQ(r.reportPath, "r.html");
  EXPECT_TRUE(o.progress);
  // Comparing with a filled optional checks in one step that an id was recorded and that it is 12.
  EXPECT_EQ(o.cameraId, std::optional<std::uint32_t>(12));
  EXPECT_TRUE(o.write);
  EXPECT_TRUE(o.backup.enabled);
  EXPECT_EQ(o.backup.folder, "saved");
  // --limits and --keep are both refused beside --camera, so they must be absent here and have
  // their own test next.
  EXPECT_FALSE(r.limits.has_value());
  EXPECT_FALSE(o.keepPath.has_value());
}

// Covers the options that cannot stand beside --camera, and what the request holds for those left
// out.
TEST(FindOptions, DefaultsLimitsAndKeep) {
  FindOptions o;
  std::string error;
  ASSERT_TRUE(ReadFind({"--limits", "2048,1536,256", "--dark", "d.pgm", "--keep", "kept.txt", "-o", "-"}, o, error))
      << error;
  const FindRequest& r = o.request;
  // ASSERT, not EXPECT: the lines after it dereference the optional.
  ASSERT_TRUE(r.limits.has_value());
  EXPECT_EQ(r.limits->sensorWidth, 2048);
  EXPECT_EQ(r.limits->sensorHeight, 1536);
  EXPECT_EQ(r.limits->capacityUnits, 1024u) << "256 pixel entries of 4 units";
  EXPECT_EQ(o.keepPath, std::optional<std::string>("kept.txt"));
  EXPECT_EQ(r.sigma, DEFAULT_FIND_SIGMA);
  EXPECT_TRUE(r.flatPaths.empty());
  EXPECT_EQ(r.outputPath, STANDARD_OUTPUT_PATH) << "-o - and no -o alike";
  EXPECT_FALSE(o.cameraId.has_value());
  EXPECT_FALSE(o.write);
  EXPECT_FALSE(o.progress);
  EXPECT_TRUE(r.reportPath.empty());
  EXPECT_FALSE(r.cfa.has_value()) << "auto: the flats decide";
  // The largest capacity whose budget still fits.
  ASSERT_TRUE(ReadFind({"--dark", "d.pgm", "--limits", "1,1,1073741823"}, o, error)) << error;
  // 1073741823 entries x 4 units = 4294967292, which still fits 32 bits (at most 4294967295). One
  // entry more would make 4294967296, which wraps to 0, hence the refusal of 1073741824 below. The
  // same options object is read into again, so the new limits must replace the 2048,1536,256 of
  // the first reading.
  EXPECT_EQ(o.request.limits->capacityUnits, 4294967292u);
}

// Keeps two answers apart that are easily confused: "auto" leaves the optional empty, while "none"
// fills it with ColourFilter::None, a stated choice. The name of a pattern is also taken in lower
// case, and the option may come before or after --dark.
TEST(FindOptions, ColourFilterIsStatedOrLeftToTheFlats) {
  struct Case {
    Args args;
    std::optional<ColourFilter> cfa;
  };
  for (const Case& c : {Case{{"--dark", "d.pgm", "--cfa", "auto"}, std::nullopt},
                        Case{{"--cfa", "gbrg", "--dark", "d.pgm"}, ColourFilter::GBRG},
                        Case{{"--dark", "d.pgm", "--cfa", "none"}, ColourFilter::None}}) {
    // Fresh options for each row, so a filter recorded by an earlier row cannot pass for this
    // one's.
    FindOptions o;
    std::string error;
    ASSERT_TRUE(ReadFind(c.args, o, error)) << error;
    EXPECT_EQ(o.request.cfa, c.cfa);
  }
}

// One refused command line. The name becomes the end of the test's name, so it must be unique in
// the table and made of letters, digits or underscores; the message is the whole text expected,
// not a part of it.
struct Misuse {
  const char* name;
  Args args;
  const char* message;
};

class FindOptionsMisuse : public ::testing::TestWithParam<Misuse> {};

// Runs once for each row of the table below. The message is compared in full, so a change of
// wording in the parser or the reader must be made in the rows too.
TEST_P(FindOptionsMisuse, IsRefusedWithItsMessage) {
  FindOptions o;
  std::string error;
  // EXPECT lets the test go on, so a wrongly accepted line also shows what was left in error.
  EXPECT_FALSE(ReadFind(GetParam().args, o, error));
  EXPECT_EQ(error, GetParam().message);
}

// Has to stay a string literal: the rows put their own ending right after it and the compiler
// joins the two, as in LIMITS_NEEDED "not \"2048,1536\"." The text therefore ends in a comma and a
// blank.
#define LIMITS_NEEDED \
  "The option --limits needs WIDTH,HEIGHT,CAPACITY (width and height from 1, capacity up to 1073741823 entries), "
// Joined to the rows' endings in the same way. The "nan" row matters on its own: NaN compares
// false with both ends of the range, so a test for "below 1 or above 1000" alone would let it
// through.
#define SIGMA_NEEDED "The threshold needs a number from 1 to 1000 (spreads of the noise), "

// Each row should break one rule only, so that one message can be expected; that is why rows about
// other options still name a dark frame. Some rows rest on less obvious rules. With "--map -" and
// no -o, the table already goes to standard output, so two outputs meet there. "-640x480x16"
// starts with a dash and is not taken as a value, though a lone "-" is. 101 s is just past 100 x 1
// s. "--cfa auto" twice is refused even though both agree.
INSTANTIATE_TEST_SUITE_P(
    Finder, FindOptionsMisuse,
    ::testing::Values(
        Misuse{"noDark", {"--flat", "f.pgm"}, "The option --dark (or --dark-at) needs at least one frame file."},
        Misuse{"darkWithoutFiles", {"--dark", "--flat", "f.pgm"}, "The option --dark needs a value."},
        Misuse{"unknown", {"--dark", "d.pgm", "--fast"}, "Unknown option --fast."},
        Misuse{"operand", {"--dark", "d.pgm", "--", "e.pgm"}, "Unexpected argument e.pgm."},
        Misuse{"sigmaText", {"--dark", "d.pgm", "--sigma", "six"}, SIGMA_NEEDED "not \"six\"."},
        Misuse{"sigmaTooLow", {"--dark", "d.pgm", "--sigma", "0.5"}, SIGMA_NEEDED "not \"0.5\"."},
        Misuse{"sigmaTooHigh", {"--dark", "d.pgm", "--sigma", "1000.5"}, SIGMA_NEEDED "not \"1000.5\"."},
        Misuse{"sigmaNotFinite", {"--dark", "d.pgm", "--sigma", "inf"}, SIGMA_NEEDED "not \"inf\"."},
        Misuse{"sigmaNotANumber", {"--dark", "d.pgm", "--sigma", "nan"}, SIGMA_NEEDED "not \"nan\"."},
        // The request's own rules, after the options': the finder and the find dialog hold to the same.
        Misuse{"twoOnStandardOutput",
               {"--dark", "d.pgm", "--map", "-"},
               "Only one of the table, the map and the report can go to standard output: give the others a file."},
        Misuse{"mapAndReportOnStandardOutput",
               {"--dark", "d.pgm", "-o", "t.txt", "--map", "-", "--report", "-"},
               "Only one of the table, the map and the report can go to standard output: give the others a file."},
        Misuse{"useWithOneExposure",
               {"--dark-at", "1s", "d.pgm", "--use-exposure", "4s"},
               "An exposure of use needs dark frames at two exposures or more, to tell each pixel's dark current."},
        Misuse{"useBeyondReach",
               {"--dark-at", "10ms", "a.pgm", "--dark-at", "1s", "b.pgm", "--use-exposure", "101s"},
               "The exposure of use 101 s is beyond 100 x the longest exposure given (1 s): the prediction does not "
               "reach that far."},
        Misuse{"sigmaMissing", {"--dark", "d.pgm", "--sigma"}, "The option --sigma needs a value."},
        Misuse{"limitsTwoNumbers", {"--dark", "d.pgm", "--limits", "2048,1536"}, LIMITS_NEEDED "not \"2048,1536\"."},
        Misuse{"limitsZeroWidth", {"--dark", "d.pgm", "--limits", "0,1536,256"}, LIMITS_NEEDED "not \"0,1536,256\"."},
        Misuse{"limitsTrailing",
               {"--dark", "d.pgm", "--limits", "2048,1536,256,"},
               LIMITS_NEEDED "not \"2048,1536,256,\"."},
        Misuse{"limitsCapacityTooLarge",
               {"--dark", "d.pgm", "--limits", "2048,1536,1073741824"},
               LIMITS_NEEDED "not \"2048,1536,1073741824\"."},
        Misuse{"limitsTwice",
               {"--dark", "d.pgm", "--limits", "1,1,1", "--limits", "2,2,2"},
               "The option --limits is given twice."},
        Misuse{"rawBits",
               {"--dark", "d.raw", "--raw", "640x480x12"},
               "The option --raw is refused: raw layout \"640x480x12\": bits must be 8 or 16."},
        Misuse{"rawSide",
               {"--dark", "d.raw", "--raw", "65536x480x16"},
               "The option --raw is refused: raw layout \"65536x480x16\": width and height must be 1 to 65535."},
        Misuse{"rawShape",
               {"--dark", "d.raw", "--raw", "640x480"},
               "The option --raw is refused: raw layout \"640x480\" is not WIDTHxHEIGHTxBITS or WIDTHxHEIGHT:FORMAT "
               "(for example 2048x1536x16 or 2048x1536:Mono12p)."},
        Misuse{"rawTwice",
               {"--dark", "d.raw", "--raw", "640x480x16", "--raw", "640x480x8"},
               "The option --raw is given twice."},
        Misuse{"rawSigned", {"--dark", "d.raw", "--raw", "-640x480x16"}, "The option --raw needs a value."},
        Misuse{"outputTwice", {"--dark", "d.pgm", "-o", "a.txt", "-o", "b.txt"}, "The option -o is given twice."},
        Misuse{"badCamera",
               {"--dark", "d.pgm", "--camera", "0x1"},
               "The camera id \"0x1\" is not a number from 1 to 4294967295."},
        Misuse{"limitsAndCamera",
               {"--dark", "d.pgm", "--limits", "64,48,8", "--camera", "3"},
               "The options --limits and --camera cannot be used together: the camera gives the limits."},
        Misuse{"keepAndCamera",
               {"--dark", "d.pgm", "--keep", "k.txt", "--camera", "3"},
               "The options --keep and --camera cannot be used together: the camera's table is kept."},
        Misuse{"writeWithoutCamera",
               {"--dark", "d.pgm", "--write"},
               "The option --write needs --camera ID: the camera to write the table to."},
        Misuse{"cfaUnknown",
               {"--dark", "d.pgm", "--cfa", "RGBG"},
               "The option --cfa needs RGGB, GRBG, GBRG, BGGR, none or auto, not \"RGBG\"."},
        Misuse{"cfaTwice", {"--dark", "d.pgm", "--cfa", "auto", "--cfa", "auto"}, "The option --cfa is given twice."},
        Misuse{"backupWithoutWrite",
               {"--dark", "d.pgm", "--camera", "1", "--backup-dir", "b"},
               "The option --backup-dir needs --write: the backup is of the table it replaces."},
        Misuse{"noBackupWithoutWrite",
               {"--dark", "d.pgm", "--no-backup"},
               "The option --no-backup needs --write: the backup is of the table it replaces."},
        Misuse{"bothBackupChoices",
               {"--dark", "d.pgm", "--camera", "1", "--write", "--backup-dir", "b", "--no-backup"},
               "The options --backup-dir and --no-backup cannot be used together."}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Dark frames by exposure: each --dark-at its own group, in the order given;
// "auto"'s files are left for the exposure they state.
TEST(FindOptions, ReadsDarkGroupsAndTheConditionsOfUse) {
  FindOptions o;
  std::string error;
  // The timed groups, the "auto" groups and the other options are mixed on purpose: a group's
  // files must end at the next option, and its place must depend on the timed groups alone.
  ASSERT_TRUE(ReadFind(
      {"--dark-at",  "100ms",     "a1.pgm",    "a2.pgm", "--flat",         "f.pgm",     "--dark-at",     "auto",
       "s1.tif",     "--dark-at", "2000us",    "b.pgm",  "--use-exposure", "0.5s",      "--temperature", "25,-5",
       "--doubling", "6.5",       "--dark-at", "1s",     "c.pgm",          "--dark-at", "auto",          "s2.tif",
       "s3.tif"},
      o, error))
      << error;
  const FindRequest& r = o.request;
  // Five --dark-at are given, but the two with "auto" make no group, which leaves 100ms, 2000us
  // and 1s.
  ASSERT_EQ(r.darkGroups.size(), 3u);
  EXPECT_DOUBLE_EQ(r.darkGroups[0].exposure, 0.1);
  EXPECT_EQ(r.darkGroups[0].paths, (Args{"a1.pgm", "a2.pgm"}));
  // 2000us is 2000 / 1000000 = 0.002 s. It stays second, between 0.1 and 1.0: groups are not
  // sorted by exposure. EXPECT_DOUBLE_EQ leaves room for rounding when the unit is converted.
  EXPECT_DOUBLE_EQ(r.darkGroups[1].exposure, 0.002);
  EXPECT_EQ(r.darkGroups[1].paths, (Args{"b.pgm"}));
  EXPECT_DOUBLE_EQ(r.darkGroups[2].exposure, 1.0);
  EXPECT_EQ(r.darkGroups[2].paths, (Args{"c.pgm"}));
  // The files of both "auto" options share one list, in order, although timed groups stand between
  // them.
  EXPECT_EQ(o.statedExposurePaths, (Args{"s1.tif", "s2.tif", "s3.tif"}));
  EXPECT_TRUE(r.darkPaths.empty());
  EXPECT_EQ(r.flatPaths, (Args{"f.pgm"}));
  EXPECT_DOUBLE_EQ(r.use.exposure, 0.5);
  EXPECT_TRUE(r.use.temperatureGiven);
  // "25,-5" is the frames' temperature first, then that of use. Swapping the two would turn the
  // prediction round, so both are checked.
  EXPECT_DOUBLE_EQ(r.use.framesTemperature, 25);
  EXPECT_DOUBLE_EQ(r.use.useTemperature, -5);
  EXPECT_DOUBLE_EQ(r.use.doubling, 6.5);
}

// Flats by aperture: each --flat-at its own group, beside --flat.
TEST(FindOptions, ReadsFlatGroupsByAperture) {
  FindOptions o;
  std::string error;
  // The f-number is given once as "f/2.8" and once as a bare "8"; both forms must read as plain
  // numbers.
  ASSERT_TRUE(ReadFind(
      {"--dark", "d.pgm", "--flat-at", "f/2.8", "a1.pgm", "a2.pgm", "--flat", "f.pgm", "--flat-at", "8", "b.pgm"}, o,
      error))
      << error;
  const FindRequest& r = o.request;
  ASSERT_EQ(r.flatGroups.size(), 2u);
  EXPECT_DOUBLE_EQ(r.flatGroups[0].fNumber, 2.8);
  EXPECT_EQ(r.flatGroups[0].paths, (Args{"a1.pgm", "a2.pgm"}));
  EXPECT_DOUBLE_EQ(r.flatGroups[1].fNumber, 8);
  EXPECT_EQ(r.flatGroups[1].paths, (Args{"b.pgm"}));
  // --flat and --flat-at may be used together and keep separate lists, unlike --dark and
  // --dark-at, which exclude each other.
  EXPECT_EQ(r.flatPaths, (Args{"f.pgm"}));
  // Here a part of the message is enough, chosen to tell the rows apart. "8s" shows that the whole
  // word must be a number, and "f/" that the prefix alone is none.
  const struct {
    Args args;
    const char* says;
  } refused[] = {
      {{"--dark", "d.pgm", "--flat-at", "8s", "a.pgm"}, "--flat-at needs an f-number from 0.5 to 128"},
      {{"--dark", "d.pgm", "--flat-at", "0.2", "a.pgm"}, "not \"0.2\""},
      {{"--dark", "d.pgm", "--flat-at", "f/", "a.pgm"}, "not \"f/\""},
      {{"--dark", "d.pgm", "--flat-at", "4", "--flat", "f.pgm"}, "--flat-at 4 names no frame file"},
  };
  for (const auto& c : refused) {
    // The fourth word is the value given to --flat-at, so a failure names its row; a new row must
    // keep that layout.
    EXPECT_FALSE(ReadFind(c.args, o, error)) << c.args[3];
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(FindOptions, RefusesBadExposures) {
  // Refusals of --dark-at and of the options that depend on it. A time needs its unit ("10" is
  // refused) and must be above 0, and "auto" is matched in lower case only, unlike the --cfa
  // names. A group without files is refused for a time and for "auto" alike. --temperature needs
  // both numbers, so "25" alone is not enough.
  const struct {
    Args args;
    const char* says;
  } cases[] = {
      {{"--dark-at", "10", "d.pgm"}, "--dark-at needs a time above 0 with its unit"},
      {{"--dark-at", "0ms", "d.pgm"}, "not \"0ms\""},
      {{"--dark-at", "-5ms", "d.pgm"}, "--dark-at"},
      {{"--dark-at", "10ms", "--flat", "f.pgm"}, "--dark-at 10ms names no frame file"},
      {{"--dark-at", "auto", "--flat", "f.pgm"}, "--dark-at auto names no frame file"},
      {{"--dark-at", "Auto", "d.tif"}, "(or auto) before its files, not \"Auto\""},
      {{"--dark-at", "10ms", "d.pgm", "--use-exposure", "4"}, "--use-exposure needs a time"},
      {{"--dark", "d.pgm", "--dark-at", "10ms", "e.pgm"}, "cannot be used together"},
      {{"--dark", "d.pgm", "--use-exposure", "4s"}, "--use-exposure needs --dark-at"},
      {{"--dark-at", "1s", "d.pgm", "--temperature", "25"}, "FRAMES_C,USE_C"},
      {{"--dark-at", "1s", "d.pgm", "--temperature", "25,40", "--doubling", "0"}, "--doubling needs"},
      {{"--flat", "f.pgm"}, "--dark (or --dark-at)"},
  };
  for (const auto& c : cases) {
    // Options and error start empty for each row, so a message found below was set by this row's
    // reading.
    FindOptions o;
    std::string error;
    // The second word is the value of the row's first option and labels a failure; each row
    // therefore needs at least two words.
    EXPECT_FALSE(ReadFind(c.args, o, error)) << c.args[1];
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
