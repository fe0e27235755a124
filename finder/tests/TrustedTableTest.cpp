// A table is either right or says why it cannot be: a stated colour filter
// that the flats contradict is refused in one line with the levels measured;
// one that the flats cannot confirm goes on with one warning; finds beyond
// what a sensor has, and a budget that drops most of them, are told in the
// summary and the report. The truth is the synthetic sensor's own model: its
// colours' shares of the light and the defects planted.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "defects/DefectListText.h"
#include "finder/FindRun.h"
#include "finder/tests/SyntheticSensor.h"

namespace {

const std::vector<PlantedDefect> PLANTED = {{{20, 17, 1, 1}, PlantKind::Hot, 15},
                                            {{41, 30, 1, 1}, PlantKind::Dead, 0},
                                            {{90, 12, 1, 1}, PlantKind::Bright, 12},
                                            {{60, 40, 2, 2}, PlantKind::Dead, 0}};

struct Outcome {
  int status = -1;
  std::string out, err, implausible;
};

SensorModel Model(ColourFilter filter) {
  SensorModel model;
  model.seed = 7;
  model.width = 128;
  model.height = 96;
  model.filter = filter;
  return model;
}

FindRequest Frames(int dark, int flat) {
  FindRequest request;
  for (int i = 0; i < dark; ++i)
    request.darkPaths.push_back(SyntheticSensor::FramePath(false, static_cast<std::uint32_t>(i)));
  for (int i = 0; i < flat; ++i)
    request.flatPaths.push_back(SyntheticSensor::FramePath(true, static_cast<std::uint32_t>(i)));
  return request;
}

Outcome Find(const SyntheticSensor& sensor, const FindRequest& request) {
  Outcome run;
  std::ostringstream out, err;
  run.implausible = "not set";
  run.status = RunFind(request, sensor.Opener(), out, err, nullptr, nullptr, &run.implausible);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string PlantedTable() {
  DefectTable table;
  for (const PlantedDefect& d : PLANTED) table.Store(d.rect);
  return FormatDefectList(table);
}

// The four levels a message gives after "answer ".
std::vector<double> LevelsIn(const std::string& message) {
  std::vector<double> levels(4, -1);
  const std::size_t at = message.find("answer ");
  if (at == std::string::npos) return {};
  if (std::sscanf(message.c_str() + at, "answer %lf, %lf, %lf, %lf", &levels[0], &levels[1], &levels[2], &levels[3]) !=
      4)
    return {};
  return levels;
}

std::size_t LinesStartingWith(const std::string& text, const std::string& start) {
  std::size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.rfind(start, 0) == 0 ? 1 : 0;
  return count;
}

// A colour sensor read as monochrome (by --cfa none or a Mono format's
// name), or under the pattern of the other diagonal, is refused with
// status 2 in one line: the levels measured, within a few hundredths of the
// model's shares, and what they suggest. Nothing reaches the output.
TEST(StatedLayout, AContradictedLayoutIsRefusedWithTheLevelsMeasured) {
  struct Case {
    ColourFilter sensor;
    const char* cfa;       // stated by --cfa; null: by a Mono format's name
    const char* expected;  // after "flat/0: "
  } cases[] = {
      {ColourFilter::RGGB, "none", "as a colour sensor's do (RGGB or BGGR), but --cfa states no colour filter"},
      {ColourFilter::GBRG, "none", "as a colour sensor's do (GRBG or GBRG), but --cfa states no colour filter"},
      {ColourFilter::BGGR, nullptr,
       "as a colour sensor's do (RGGB or BGGR), but the pixel format Mono16 states no colour filter"},
      {ColourFilter::RGGB, "GRBG",
       "the greens --cfa states (GRBG) differ while its red and blue are alike, "
       "which suggests RGGB or BGGR"},
      {ColourFilter::GRBG, "BGGR",
       "the greens --cfa states (BGGR) differ while its red and blue are alike, "
       "which suggests GRBG or GBRG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ColourFilterName(c.sensor)) + " stated " + (c.cfa ? c.cfa : "Mono16"));
    const SyntheticSensor sensor(Model(c.sensor), PLANTED);
    FindRequest request = Frames(4, 4);
    if (c.cfa) {
      ColourFilter stated = ColourFilter::None;
      ASSERT_TRUE(ParseColourFilter(c.cfa, stated));
      request.cfa = stated;
    } else {
      request.raw = RawFrameLayout(128, 96, 16);
      request.raw->name = "Mono16";
    }
    const Outcome run = Find(sensor, request);
    EXPECT_EQ(run.status, FIND_REFUSED_INPUT);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("flat/0: the flats' 2 x 2 phases answer ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; state the sensor's pattern, or --cfa auto to decide from the flats\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    const std::vector<double> levels = LevelsIn(run.err);
    ASSERT_EQ(levels.size(), 4u) << run.err;
    const SensorModel& m = sensor.Model();
    for (int p = 0; p < 4; ++p)
      EXPECT_NEAR(levels[static_cast<std::size_t>(p)],
                  m.ColourShare(static_cast<std::uint32_t>(p % 2), static_cast<std::uint32_t>(p / 2)), 0.03)
          << "phase " << p;
  }
}

// Stated rightly, or stated where the flats cannot tell (red and blue
// swapped, or no flats to measure), the run goes on with no warning; a
// colour filter stated over phases that answer alike goes on with one.
TEST(StatedLayout, AFilterTheFlatsCannotConfirmGoesOnWithOneWarning) {
  struct Case {
    ColourFilter sensor, stated;
    int flats;
    bool warned;
  } cases[] = {
      {ColourFilter::RGGB, ColourFilter::RGGB, 4, false}, {ColourFilter::RGGB, ColourFilter::BGGR, 4, false},
      {ColourFilter::GBRG, ColourFilter::GRBG, 4, false}, {ColourFilter::None, ColourFilter::None, 4, false},
      {ColourFilter::RGGB, ColourFilter::None, 0, false}, {ColourFilter::None, ColourFilter::RGGB, 4, true},
      {ColourFilter::None, ColourFilter::GBRG, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ColourFilterName(c.sensor)) + " stated " + ColourFilterName(c.stated) + ", " +
                 std::to_string(c.flats) + " flats");
    const SyntheticSensor sensor(Model(c.sensor), c.flats ? PLANTED : std::vector<PlantedDefect>{PLANTED[0]});
    FindRequest request = Frames(4, c.flats);
    request.cfa = c.stated;
    const Outcome run = Find(sensor, request);
    ASSERT_EQ(run.status, FIND_OK) << run.err;
    if (c.flats) {
      EXPECT_EQ(run.out, PlantedTable());
    }
    const std::string warning = std::string("warning: the flats' 2 x 2 phases answer ");
    EXPECT_EQ(LinesStartingWith(run.err, warning), c.warned ? 1u : 0u) << run.err;
    if (c.warned) {
      EXPECT_NE(run.err.find(std::string(" of the brightest alike, as a monochrome sensor's do, but --cfa states ") +
                             ColourFilterName(c.stated) + "; each phase is judged on its own as stated\n"),
                std::string::npos)
          << run.err;
    }
  }
}

// Planted truth far beyond a sensor's (the threshold in the noise, or a
// sensor full of lines) is told in the summary and the report, and handed
// to the caller that would write it; a sound run says nothing of it.
TEST(Plausibility, FindsBeyondASensorsAreToldInTheSummaryAndTheReport) {
  const std::string report = ::testing::TempDir() + "trusted_table_report.html";
  std::vector<PlantedDefect> lines = PLANTED;
  for (std::int32_t x = 4; x < 124; x += 6) lines.push_back({{x, 0, 1, 96}, PlantKind::Offset, 12});
  struct Case {
    const char* name;
    std::vector<PlantedDefect> planted;
    double sigma;
    bool implausible;
  } cases[] = {
      {"planted few", PLANTED, 6.0, false},
      {"threshold in the noise", PLANTED, 2.0, true},
      {"twenty columns", lines, 6.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SyntheticSensor sensor(Model(ColourFilter::None), c.planted);
    FindRequest request = Frames(4, 4);
    request.sigma = c.sigma;
    request.reportPath = report;
    const Outcome run = Find(sensor, request);
    ASSERT_EQ(run.status, FIND_OK) << run.err;
    const std::string line = "warning: the finds are implausible: ";
    EXPECT_EQ(LinesStartingWith(run.err, line), c.implausible ? 1u : 0u) << run.err;
    EXPECT_EQ(run.implausible.empty(), !c.implausible) << run.implausible;
    std::ifstream file(report, std::ios::binary);
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(html.find("<p class=\"warning\">" + line) != std::string::npos, c.implausible);
    if (c.implausible) {
      EXPECT_NE(run.err.find(run.implausible + "\n"), std::string::npos);
      EXPECT_NE(run.implausible.find("check the colour filter (--cfa), the light level of the flats, and that dark "
                                     "and flat frames are not mixed up"),
                std::string::npos);
    }
  }
  std::remove(report.c_str());
}

// A budget that keeps fewer finds than it drops is told, with the counts the
// planted defects give; one that keeps most is not.
TEST(Plausibility, ABudgetThatDropsMostFindsIsTold) {
  const SyntheticSensor sensor(Model(ColourFilter::None), PLANTED);
  struct Case {
    std::uint32_t capacity;
    const char* told;  // null: nothing
  } cases[] = {{1, "warning: the budget dropped 3 of 4 finds: the table holds the most severe"},
               {3, nullptr},  // the cluster and one pixel: half dropped is not most
               {8, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    FindRequest request = Frames(4, 4);
    request.limits = DefectLimits{128, 96, static_cast<std::uint32_t>(CapacityUnits(c.capacity))};
    const Outcome run = Find(sensor, request);
    ASSERT_EQ(run.status, FIND_OK) << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "warning: the budget dropped "), c.told ? 1u : 0u) << run.err;
    if (c.told) {
      EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.implausible, "");
  }
}

}  // namespace
