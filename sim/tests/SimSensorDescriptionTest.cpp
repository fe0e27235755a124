/*
 * Checks how sensor statements inside camera blocks are read into settings, written back and
 * refused. Whole texts go through ParseSimDescription, which reports a fault with its line number,
 * while one test hands the split words of a single statement straight to ParseSensorStatement and
 * gets only a message. Accepted text is also formatted and parsed a second time, so the parser and
 * the formatter are held to each other. The refusals come from a table of statements, each run as
 * its own test case.
 */
#include "sim/model/SimSensorDescription.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

#include "sim/model/SimDescription.h"

namespace {

using testing::HasSubstr;

TEST(SimSensorDescription, StatementsSetTheFiguresAndFormatBack) {
  // Several values sit on a limit: the seed fills all 64 bits, 100000 is the highest count, a flat
  // of 100 is still allowed, and read-noise uses six decimals where seven are refused. Camera 6
  // stays empty to show the defaults.
  const char text[] =
      "camera 5\n"
      "  width 640\n"
      "  sensor seed 0xFFFFFFFFFFFFFFFF\n"
      "  sensor offset 1024\n"
      "  sensor dsnu 3.25\n"
      "  sensor column-noise 0\n"
      "  sensor read-noise 12.000001\n"
      "  sensor dark 7.5\n"
      "  sensor gain 0.25\n"
      "  sensor prnu 0.5\n"
      "  sensor flat 100\n"
      "  sensor falloff 0\n"
      "  sensor hot 0\n"
      "  sensor partial-row 7\n"
      "  sensor cluster 100000\n"
      "  sensor strength 3 50.5\n"
      "  sensor cfa gbrg\n"
      "  sensor dust 3\n"
      "end\n"
      "camera 6\n"
      "end\n";
  SimDescription d;
  SimParseError error;
  ASSERT_TRUE(ParseSimDescription(text, d, error)) << error.line << ": " << error.message;
  // This refers into d, so d must stay unchanged while s is in use; the second parse therefore
  // fills a separate description.
  const SimSensorSettings& s = d.cameras[0].sensor;
  EXPECT_EQ(s.seed, ~std::uint64_t{0});
  EXPECT_EQ(s.offset, 1024);
  EXPECT_EQ(s.dsnu, 3.25);
  EXPECT_EQ(s.columnNoise, 0);
  // Compared exactly, so the parser must arrive at the same double as the compiler does for this
  // literal.
  EXPECT_EQ(s.readNoise, 12.000001);
  EXPECT_EQ(s.dark, 7.5);
  EXPECT_EQ(s.gain, 0.25);
  EXPECT_EQ(s.prnuPercent, 0.5);
  EXPECT_EQ(s.flatPercent, 100);
  EXPECT_EQ(s.falloffPercent, 0);
  EXPECT_EQ(s.Count(SimDefectKind::Hot), 0u);
  EXPECT_EQ(s.Count(SimDefectKind::PartialRow), 7u);
  EXPECT_EQ(s.Count(SimDefectKind::Cluster), 100000u);
  // No statement names dead, so its count must keep the default. Comparing with a fresh object
  // keeps the test valid when that default changes.
  EXPECT_EQ(s.Count(SimDefectKind::Dead), SimSensorSettings().Count(SimDefectKind::Dead));
  EXPECT_EQ(s.strengthLow, 3);
  EXPECT_EQ(s.strengthHigh, 50.5);
  // The text has the pattern in lower case, so this also covers case being ignored there.
  EXPECT_EQ(s.filter, ColourFilter::GBRG);
  EXPECT_EQ(s.dust, 3u);
  EXPECT_EQ(d.cameras[1].sensor, SimSensorSettings()) << "a camera without statements has the default sensor";

  // The file is rewritten after every table write: the sensor must survive it,
  // and a camera with the default sensor gets no sensor lines.
  const std::string formatted = FormatSimDescription(d);
  SimDescription again;
  ASSERT_TRUE(ParseSimDescription(formatted, again, error)) << error.line << ": " << error.message;
  EXPECT_EQ(again.cameras[0].sensor, s);
  EXPECT_EQ(formatted.find("sensor", formatted.find("camera 6")), std::string::npos) << formatted;
  EXPECT_EQ(FormatSensorStatements(SimSensorSettings(), "  "), "");
}

// One refused statement and a part of the message it must produce.
struct BadSensor {
  const char* statement;
  const char* fault;
};

class SimSensorStatementError : public testing::TestWithParam<BadSensor> {};

TEST_P(SimSensorStatementError, NamesLineAndFault) {
  const std::string text = std::string("camera 1\n  label x\n  ") + GetParam().statement + "\nend\n";
  SimDescription d = DefaultSimDescription();
  SimParseError error;
  EXPECT_FALSE(ParseSimDescription(text, d, error));
  EXPECT_EQ(error.line, 3u);
  EXPECT_THAT(error.message, HasSubstr(GetParam().fault));
  EXPECT_EQ(d.cameras[0].settings.label, "Brimlet BX-2048") << "nothing taken from a malformed text";
}

// A wrong figure's message lists the figures a sensor statement takes.
TEST(SimSensorStatements, AnUnknownFigureListsTheFigures) {
  SimSensorSettings settings;
  std::string error;
  EXPECT_FALSE(ParseSensorStatement({"bogus", "1"}, settings, error));
  const std::string lead = "unknown sensor figure \"bogus\"; the figures: ";
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. It
  // has to stop the test on failure, because the substr below throws when the message is shorter
  // than the lead.
  ASSERT_EQ(error.rfind(lead, 0), 0u) << error;
  std::vector<std::string> listed;
  std::istringstream names(error.substr(lead.size()));
  for (std::string name; std::getline(names, name, ',');) listed.push_back(name.substr(name[0] == ' ' ? 1 : 0));
  for (const char* name : {"seed",           "offset",   "dsnu",        "column-noise", "read-noise", "dark",
                           "gain",           "prnu",     "flat",        "falloff",      "strength",   "dust",
                           "dark-spread",    "hot-tail", "temperature", "doubling",     "cfa",        "hot",
                           "dead",           "bright",   "stuck",       "noisy",        "cluster",    "column",
                           "partial-column", "row",      "partial-row"}) {
    // Whole names are compared, so "dark-spread" cannot stand in for a missing "dark". Further
    // names in the message do not fail the test.
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " in " << error;
  }
}

// Many cases lie just past a limit, such as offset 65536 or a seed of 2^64, one more than 64 bits
// hold. Test names come from the position in this list, so a case inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Statements, SimSensorStatementError,
    testing::Values(BadSensor{"sensor", "\"sensor\" takes a figure and its value"},
                    BadSensor{"sensor colour 3", "unknown sensor figure \"colour\""},
                    BadSensor{"sensor read-noise", "\"sensor read-noise\" takes one value"},
                    BadSensor{"sensor read-noise 1 2", "\"sensor read-noise\" takes one value"},
                    BadSensor{"sensor read-noise -1", "bad \"sensor read-noise\" \"-1\""},
                    BadSensor{"sensor read-noise 1e3", "bad \"sensor read-noise\" \"1e3\""},
                    BadSensor{"sensor read-noise 1,5", "bad \"sensor read-noise\""},
                    BadSensor{"sensor read-noise 1.0000001", "bad \"sensor read-noise\""},
                    BadSensor{"sensor read-noise .", "bad \"sensor read-noise\""},
                    BadSensor{"sensor offset 65536", "\"sensor offset\" must be from 0 to 65535"},
                    BadSensor{"sensor gain 0", "\"sensor gain\" must be above 0 and at most 65535"},
                    BadSensor{"sensor flat 0", "\"sensor flat\" must be above 0 and at most 100"},
                    BadSensor{"sensor prnu 100.5", "\"sensor prnu\" must be from 0 to 100"},
                    BadSensor{"sensor seed 0x10000000000000000", "bad \"sensor seed\""},
                    BadSensor{"sensor seed -1", "bad \"sensor seed\""},
                    BadSensor{"sensor hot 100001", "bad \"sensor hot\" \"100001\" (a count from 0 to 100000)"},
                    BadSensor{"sensor hot 2.5", "bad \"sensor hot\""},
                    BadSensor{"sensor strength 8", "takes two numbers"},
                    BadSensor{"sensor cfa RGBG", "bad \"sensor cfa\" \"RGBG\" (RGGB, GRBG, GBRG, BGGR or none)"},
                    BadSensor{"sensor strength 50 8", "needs 0 <= lowest <= highest <= 1000"},
                    BadSensor{"sensor strength 8 1001", "needs 0 <= lowest <= highest <= 1000"}),
    [](const testing::TestParamInfo<BadSensor>& info) { return "Case" + std::to_string(info.index); });

TEST(SimSensorDescription, EachFigureOncePerCamera) {
  SimDescription d;
  SimParseError error;
  EXPECT_FALSE(ParseSimDescription("camera 1\nsensor hot 1\nsensor dead 2\nsensor hot 3\nend\n", d, error));
  EXPECT_EQ(error.line, 4u);
  EXPECT_THAT(error.message, HasSubstr("\"sensor hot\" given twice for camera 1"));
  // Outside a camera block the word is not recognised at all, so the message is the general one
  // for unknown statements.
  EXPECT_FALSE(ParseSimDescription("sensor hot 1\n", d, error));
  EXPECT_THAT(error.message, HasSubstr("unknown statement \"sensor\""));
}

}  // namespace
