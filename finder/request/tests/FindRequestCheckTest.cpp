// The rules a find request is held to before a frame is read, where no
// command line can reach them, and the dark groups as the run takes them.
#include "finder/request/FindRequestCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The smallest request these cases start from: one named dark frame, everything else at its
// default. A case copies it and changes one field, so a refusal can come only from that field.
FindRequest Darks() {
  FindRequest request;
  request.darkPaths = {"d.pgm"};
  return request;
}

// Each case runs the check on one request and compares the whole message, so a change of wording
// fails here as well as a change of rule.
TEST(FindRequestCheck, RefusesWhatNoCommandLineCanAsk) {
  struct Case {
    const char* what;
    FindRequest request;
    const char* says;  // "" for a request that may run
  };
  FindRequest noTable = Darks();
  noTable.outputPath = "";
  FindRequest notANumber = Darks();
  // NaN compares false with both bounds, so a check asking only whether the value is below or
  // above the range would let it through.
  notANumber.sigma = std::numeric_limits<double>::quiet_NaN();
  FindRequest tooHigh = Darks();
  tooHigh.sigma = std::numeric_limits<double>::infinity();
  FindRequest threshold = Darks();
  // The bound itself must pass: the range includes its upper end.
  threshold.sigma = MAX_FIND_SIGMA;
  // This case names its darks by exposure group, so it does not start from Darks(). With two
  // exposures and a temperature given, the doubling figure of 0 is all that is left to refuse.
  FindRequest cold;
  cold.darkGroups = {{0.1, {"a.pgm"}}, {1.0, {"b.pgm"}}};
  cold.use.temperatureGiven = true;
  cold.use.doubling = 0;
  const Case cases[] = {
      {"the defaults", Darks(), ""},
      {"the highest threshold", threshold, ""},
      {"no dark frame", FindRequest{},
       "No dark frame is named: at least one is needed, a frame taken with the lens covered."},
      {"no place for the table", noTable, "No place is named for the table: a file, or - for standard output."},
      {"a threshold of nan", notANumber,
       "The threshold needs a number from 1 to 1000 (spreads of the noise), not \"nan\"."},
      {"a threshold of inf", tooHigh,
       "The threshold needs a number from 1 to 1000 (spreads of the noise), not \"inf\"."},
      {"a doubling of 0", cold, "The doubling figure must be above 0 C."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(CheckFindRequest(c.request, error), *c.says == '\0');
    // On success the error must also be empty, since the check starts from a fresh string.
    EXPECT_EQ(error, c.says);
  }
}

TEST(FindRequestCheck, DarkGroupsAreOneForEachExposureShortestFirst) {
  FindRequest request;
  // The exposure 1.0 comes twice with others between, so four groups given must become three, the
  // two apart merged and the result sorted.
  request.darkGroups = {{1.0, {"b1"}}, {0.01, {"a1", "a2"}}, {1.0, {"b2"}}, {0.5, {"c1"}}};
  const std::vector<DarkGroup> groups = DarkGroupsByExposure(request);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].exposure, 0.01);
  EXPECT_EQ(groups[0].paths, (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(groups[1].exposure, 0.5);
  EXPECT_EQ(groups[2].exposure, 1.0);
  EXPECT_EQ(groups[2].paths, (std::vector<std::string>{"b1", "b2"})) << "in the order given";
}

}  // namespace
