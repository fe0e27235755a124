// Dark frames at two or three exposures from the simulated sensor, with dark
// currents planted where the test says: the pixels harmless at the
// exposures measured and hot at the exposure of use are found, no ordinary
// pixel is, a wrong stated exposure is told, the longest exposure the budget
// covers agrees with the sensor's own truth, and bad input is refused with
// one line and nothing written. The oracle is the sensor model's figures
// (SimSensor), which the finder's code never sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "MemoryFrames.h"
#include "StrictXml.h"
#include "SyntheticSensor.h"
#include "defects/DefectListParser.h"
#include "finder/FindRun.h"
#include "finder/analysis/Detections.h"
#include "finder/tests/SensorTruth.h"
#include "sim/model/SimSensor.h"

namespace {

constexpr std::uint32_t W = 256, H = 192, FRAMES = 16;

// A sensor whose spread at short exposures is its offsets' (DSNU), as on
// many CMOS sensors, so that a modest dark current hides under it at 1 s.
SimSensorSettings SeriesSettings() {
  SimSensorSettings s;
  s.dsnu = 30;
  s.dark = 5;  // at 100 ms
  s.darkSpreadPercent = 5;
  for (std::uint32_t& c : s.counts) c = 0;
  s.Count(SimDefectKind::Hot) = 4;
  s.Count(SimDefectKind::Dead) = 3;
  return s;
}

struct Series {
  SimSensor sensor;
  std::vector<SimDarkCurrentPixel> sleepers;  // hot at 4 s only
};

// Tail pixels planted at 16 ordinary spreads at 4 s.
void Build(Series& series, std::uint32_t hotTail = 0) {
  SimSensorSettings settings = SeriesSettings();
  settings.hotTail = hotTail;
  std::string error;
  ASSERT_TRUE(series.sensor.Build(settings, W, H, error)) << error;
  const double extra = 16 * series.sensor.OrdinarySpreadAt(4.0, FRAMES) / 4.0;  // DN a second
  for (std::uint32_t y = 20; y < H - 20 && series.sleepers.size() < 12; y += 37) {
    for (std::uint32_t x = 15; x < W - 15 && series.sleepers.size() < 12; x += 53) {
      if (series.sensor.PlantDarkCurrent(x, y, extra)) series.sleepers.push_back({x, y, extra});
    }
  }
  ASSERT_GE(series.sleepers.size(), 8u);
}

// "dark-<exposure in us>-N" at the exposure `taken`, named as `stated`.
void AddFrames(MemoryFrames& frames, SimSensor& sensor, const std::string& name, double taken, bool flat,
               std::vector<std::string>& paths) {
  sensor.SetExposure(taken);
  for (std::uint32_t i = 0; i < FRAMES; ++i) {
    MemoryFrame& frame = frames[name + "-" + std::to_string(i)];
    frame.format = {W, H, 65535};
    frame.pixels.resize(std::size_t{W} * H);
    for (std::uint32_t y = 0; y < H; ++y)
      sensor.Row(flat ? SimFrameKind::Flat : SimFrameKind::Dark, i, y, frame.pixels.data() + std::size_t{y} * W);
    paths.push_back(name + "-" + std::to_string(i));
  }
}

// Darks at 100 ms and 1 s and flats at 1 s, as a request for the series.
FindRequest TwoExposuresAndFlats(Series& series, MemoryFrames& frames) {
  std::vector<std::string> a, b, flats;
  AddFrames(frames, series.sensor, "dark-100ms", 0.1, false, a);
  AddFrames(frames, series.sensor, "dark-1s", 1.0, false, b);
  AddFrames(frames, series.sensor, "flat", 1.0, true, flats);
  FindRequest request;
  request.darkGroups = {{0.1, a}, {1.0, b}};
  request.flatPaths = flats;
  return request;
}

struct FindOutcome {
  int status = -1;
  std::string table, summary;
  DefectTable found;
};

FindOutcome Find(const FindRequest& request, const MemoryFrames& frames) {
  FindOutcome run;
  std::ostringstream out, err;
  run.status = RunFind(request, frames.Opener(), out, err, &run.found);
  run.table = out.str();
  run.summary = err.str();
  return run;
}

bool HasEntry(const DefectTable& table, std::uint32_t x, std::uint32_t y) {
  for (const auto& keyed : table) {
    const DefectEntry& e = keyed.second;
    if (e.x == static_cast<std::int32_t>(x) && e.y == static_cast<std::int32_t>(y) && e.width == 1 && e.height == 1)
      return true;
  }
  return false;
}

// Every entry touches a planted defect or a pixel of the dark current's tail.
std::vector<DefectEntry> OrdinaryEntries(const SimSensor& sensor, const DefectTable& table) {
  std::vector<DefectEntry> ordinary;
  for (const auto& keyed : table) {
    const DefectEntry& e = keyed.second;
    bool known = false;
    for (const SimPlantedDefect& p : sensor.Planted())
      known = known || (e.x <= p.entry.x + p.entry.width && p.entry.x <= e.x + e.width &&
                        e.y <= p.entry.y + p.entry.height && p.entry.y <= e.y + e.height);
    for (const SimDarkCurrentPixel& t : sensor.Tail())
      known = known || (e.x <= static_cast<std::int32_t>(t.x) + 1 && static_cast<std::int32_t>(t.x) <= e.x + e.width &&
                        e.y <= static_cast<std::int32_t>(t.y) + 1 && static_cast<std::int32_t>(t.y) <= e.y + e.height);
    if (!known) ordinary.push_back(e);
  }
  return ordinary;
}

TEST(ExposureSeries, FindsAtTheExposureOfUseWhatTheExposuresMeasuredHide) {
  Series series;
  Build(series);
  // The premise, from the model: each sleeper is under 5 spreads at 1 s.
  for (const SimDarkCurrentPixel& p : series.sleepers)
    ASSERT_LT(series.sensor.TailExcessAt(p, 1.0), 5 * series.sensor.OrdinarySpreadAt(1.0, FRAMES));

  MemoryFrames frames;
  std::vector<std::string> short_, long_, flats;
  AddFrames(frames, series.sensor, "dark-100ms", 0.1, false, short_);
  AddFrames(frames, series.sensor, "dark-1s", 1.0, false, long_);
  AddFrames(frames, series.sensor, "flat", 1.0, true, flats);

  FindRequest today;
  today.darkPaths = long_;
  today.flatPaths = flats;
  const FindOutcome measured = Find(today, frames);
  ASSERT_EQ(measured.status, FIND_OK) << measured.summary;
  int seenToday = 0;
  for (const SimDarkCurrentPixel& p : series.sleepers) seenToday += HasEntry(measured.found, p.x, p.y);
  EXPECT_LE(seenToday, 1) << "the premise: today's judgement at 1 s misses them";

  FindRequest request;
  request.darkGroups = {{0.1, short_}, {1.0, long_}};
  request.flatPaths = flats;
  request.use.exposure = 4.0;
  const FindOutcome run = Find(request, frames);
  ASSERT_EQ(run.status, FIND_OK) << run.summary;
  for (const SimDarkCurrentPixel& p : series.sleepers) EXPECT_TRUE(HasEntry(run.found, p.x, p.y)) << p.x << ", " << p.y;
  // Hot at every exposure: found as today.
  for (const SimPlantedDefect& p : series.sensor.Planted()) {
    if (p.kind != SimDefectKind::Hot) continue;
    EXPECT_TRUE(HasEntry(run.found, static_cast<std::uint32_t>(p.entry.x), static_cast<std::uint32_t>(p.entry.y)));
    EXPECT_TRUE(HasEntry(measured.found, static_cast<std::uint32_t>(p.entry.x), static_cast<std::uint32_t>(p.entry.y)));
  }
  const std::vector<DefectEntry> ordinary = OrdinaryEntries(series.sensor, run.found);
  EXPECT_TRUE(ordinary.empty()) << ordinary.size() << " ordinary pixels made entries, first "
                                << (ordinary.empty() ? std::string() : EntryText(ordinary[0]));
  // The summary counts the sleepers among the entries only the prediction made.
  const std::size_t at = run.summary.find("prediction only: ");
  ASSERT_NE(at, std::string::npos) << run.summary;
  const int predictionOnly = std::stoi(run.summary.substr(at + 17));
  EXPECT_GE(predictionOnly, static_cast<int>(series.sleepers.size()) - seenToday) << run.summary;
  EXPECT_NE(run.summary.find("prediction: trusted to "), std::string::npos) << run.summary;
}

// The count of a kind in the summary's "found:" line ("found: 9 finds: 4 hot, 3 dark/dead, ...").
int FoundOfKind(const std::string& summary, const std::string& kind) {
  const std::size_t line = summary.find("found: ");
  if (line == std::string::npos) return -1;
  const std::string text = summary.substr(line, summary.find('\n', line) - line);
  std::istringstream items(text.substr(text.find(": ", 7) + 2));
  for (std::string item; std::getline(items, item, ',');) {
    std::istringstream words(item);
    int count = -1;
    std::string name;
    words >> count >> name;
    if (name == kind) return count;
  }
  return -1;
}

// Pixels so hot that, at the flats' exposure, their dark signal fills the
// room the light needs: the flats read them at full scale, which looks like
// no response. Their kind follows their dark signal: hot, in the summary
// and the map alike, whether judged from one exposure or from the series.
TEST(ExposureSeries, APixelsKindFollowsItsDarkSignal) {
  Series series;
  Build(series);
  std::vector<SimDarkCurrentPixel> burning;
  for (std::uint32_t y = 38; y < H - 20 && burning.size() < 6; y += 41)
    for (std::uint32_t x = 40; x < W - 20 && burning.size() < 6; x += 61)
      if (series.sensor.PlantDarkCurrent(x, y, 40000)) burning.push_back({x, y, 40000});
  ASSERT_GE(burning.size(), 4u);
  // And some at full scale in every 1 s dark: one value there, as a stuck
  // pixel's, but not at 100 ms; only the series can tell them hot.
  std::vector<SimDarkCurrentPixel> blazing;
  for (std::uint32_t y = 57; y < H - 20 && blazing.size() < 4; y += 47)
    for (std::uint32_t x = 25; x < W - 20 && blazing.size() < 4; x += 67)
      if (series.sensor.PlantDarkCurrent(x, y, 90000)) blazing.push_back({x, y, 90000});
  ASSERT_GE(blazing.size(), 3u);
  MemoryFrames frames;
  std::vector<std::string> short_, long_, flats;
  AddFrames(frames, series.sensor, "dark-100ms", 0.1, false, short_);
  AddFrames(frames, series.sensor, "dark-1s", 1.0, false, long_);
  AddFrames(frames, series.sensor, "flat", 1.0, true, flats);
  // The premise: the flats read them at full scale.
  for (const SimDarkCurrentPixel& p : burning)
    ASSERT_EQ(frames["flat-0"].pixels[std::size_t{p.y} * W + p.x], 65535) << p.x << ", " << p.y;
  for (const SimDarkCurrentPixel& p : blazing) {
    ASSERT_EQ(frames["dark-1s-3"].pixels[std::size_t{p.y} * W + p.x], 65535) << p.x << ", " << p.y;
    ASSERT_LT(frames["dark-100ms-3"].pixels[std::size_t{p.y} * W + p.x], 20000) << p.x << ", " << p.y;
  }
  int plantedDead = 0;
  for (const SimPlantedDefect& p : series.sensor.Planted()) plantedDead += p.kind == SimDefectKind::Dead;

  const std::string map = (std::filesystem::temp_directory_path() / "exposure-series-kinds.svg").string();
  FindRequest single;
  single.darkPaths = long_;
  single.flatPaths = flats;
  single.mapPath = map;
  FindRequest request = single;
  request.darkPaths.clear();
  request.darkGroups = {{0.1, short_}, {1.0, long_}};
  request.use.exposure = 4.0;
  for (const FindRequest* asked : {&single, &request}) {
    SCOPED_TRACE(asked == &single ? "one exposure" : "the series");
    const FindOutcome run = Find(*asked, frames);
    ASSERT_EQ(run.status, FIND_OK) << run.summary;
    std::string drawn;
    {
      std::ifstream file(map, std::ios::binary);
      drawn.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<SimDarkCurrentPixel> hot = burning;
    if (asked == &request) hot.insert(hot.end(), blazing.begin(), blazing.end());
    for (const SimDarkCurrentPixel& p : hot) {
      const std::string entry = std::to_string(p.x) + ", " + std::to_string(p.y) + ", 1, 1: ";
      EXPECT_NE(drawn.find("<title>" + entry + "hot,"), std::string::npos) << entry << "\n" << run.summary;
    }
    EXPECT_LE(FoundOfKind(run.summary, "dark/dead"), plantedDead) << run.summary;
  }
  std::error_code ignored;
  std::filesystem::remove(map, ignored);
}

// Darks at 10 ms and 100 ms judged 10 and 40 times beyond: the prediction's
// own uncertainty is far above ordinary pixels' spread there, and its
// threshold grows with it, so no ordinary pixel makes an entry.
TEST(ExposureSeries, AFarPredictionPutsNoOrdinaryPixelInTheTable) {
  SimSensorSettings settings;  // the simulated camera's own sensor, with a tail
  settings.hotTail = 30;
  SimSensor sensor;
  std::string error;
  ASSERT_TRUE(sensor.Build(settings, W, H, error)) << error;
  MemoryFrames frames;
  std::vector<std::string> a, b;
  AddFrames(frames, sensor, "dark-10ms", 0.01, false, a);
  AddFrames(frames, sensor, "dark-100ms", 0.1, false, b);
  for (const double use : {1.0, 4.0}) {
    SCOPED_TRACE(use);
    FindRequest request;
    request.darkGroups = {{0.01, a}, {0.1, b}};
    request.use.exposure = use;
    const FindOutcome run = Find(request, frames);
    ASSERT_EQ(run.status, FIND_OK) << run.summary;
    const std::vector<DefectEntry> ordinary = OrdinaryEntries(sensor, run.found);
    EXPECT_TRUE(ordinary.empty()) << ordinary.size() << " ordinary pixels made entries, first "
                                  << (ordinary.empty() ? std::string() : EntryText(ordinary[0])) << "\n"
                                  << run.summary;
  }
}

TEST(ExposureSeries, AGroupAtAWrongStatedExposureIsToldAndLeftOut) {
  Series series;
  Build(series);
  MemoryFrames frames;
  std::vector<std::string> a, b, c;
  AddFrames(frames, series.sensor, "dark-100ms", 0.1, false, a);
  AddFrames(frames, series.sensor, "dark-300ms", 0.6, false, b);  // taken at 600 ms, stated as 300 ms
  AddFrames(frames, series.sensor, "dark-1s", 1.0, false, c);
  FindRequest request;
  request.darkGroups = {{1.0, c}, {0.3, b}, {0.1, a}};
  request.use.exposure = 4.0;
  const FindOutcome run = Find(request, frames);
  ASSERT_EQ(run.status, FIND_OK) << run.summary;
  EXPECT_NE(run.summary.find("told: the dark frames at 300 ms"), std::string::npos) << run.summary;
  for (const SimDarkCurrentPixel& p : series.sleepers) EXPECT_TRUE(HasEntry(run.found, p.x, p.y)) << p.x << ", " << p.y;
  EXPECT_TRUE(OrdinaryEntries(series.sensor, run.found).empty());

  // The same exposures stated rightly: nothing told.
  request.darkGroups[1].exposure = 0.6;
  const FindOutcome right = Find(request, frames);
  ASSERT_EQ(right.status, FIND_OK) << right.summary;
  EXPECT_EQ(right.summary.find("told:"), std::string::npos) << right.summary;
}

TEST(ExposureSeries, TheLongestExposureCoveredAgreesWithTheSensor) {
  Series series;
  Build(series, 1000);
  MemoryFrames frames;
  FindRequest request = TwoExposuresAndFlats(series, frames);
  for (const std::uint32_t capacity : {600u, 750u}) {
    SCOPED_TRACE(capacity);
    request.limits = DefectLimits{static_cast<std::int32_t>(W), static_cast<std::int32_t>(H),
                                  static_cast<std::uint32_t>(CapacityUnits(capacity))};
    const double truth = TruthLongestExposure(series.sensor, CapacityUnits(capacity), FRAMES);
    const FindOutcome run = Find(request, frames);
    ASSERT_EQ(run.status, FIND_OK) << run.summary;
    const std::size_t at = run.summary.find("longest exposure covered: ");
    ASSERT_NE(at, std::string::npos) << run.summary;
    const std::string figure = run.summary.substr(at + 26, run.summary.find(',', at) - at - 26);
    double value = 0;
    char unit[4] = {};
    ASSERT_EQ(std::sscanf(figure.c_str(), "%lf %3s", &value, unit), 2) << figure;
    const double seconds = value * (std::string(unit) == "ms" ? 1e-3 : std::string(unit) == "us" ? 1e-6 : 1.0);
    EXPECT_NEAR(seconds / truth, 1.0, 0.10) << "found " << figure << ", truth " << truth << " s\n" << run.summary;
  }
}

// The report's curve says what the summary says: the budget line meets the
// curve where the longest exposure covered is marked.
TEST(ExposureSeries, TheReportsCurveCrossesTheBudgetAtTheFigure) {
  Series series;
  Build(series, 1000);
  MemoryFrames frames;
  std::vector<std::string> a, b;
  AddFrames(frames, series.sensor, "dark-100ms", 0.1, false, a);
  AddFrames(frames, series.sensor, "dark-1s", 1.0, false, b);
  FindRequest request;
  request.darkGroups = {{0.1, a}, {1.0, b}};
  request.use.exposure = 2.0;
  request.limits = DefectLimits{static_cast<std::int32_t>(W), static_cast<std::int32_t>(H),
                                static_cast<std::uint32_t>(CapacityUnits(600))};
  const std::string path = (std::filesystem::temp_directory_path() / "exposure-series-report.html").string();
  request.reportPath = path;
  const FindOutcome run = Find(request, frames);
  ASSERT_EQ(run.status, FIND_OK) << run.summary;
  std::string page;
  {
    std::ifstream file(path, std::ios::binary);
    page.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }  // closed first: Windows keeps an open file from being removed
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const std::size_t section = page.find("<section id=\"exposure\">");
  ASSERT_NE(section, std::string::npos);
  const std::size_t open = page.find("<svg", section), close = page.find("</svg>", section);
  ASSERT_LT(open, close);
  XmlElement svg;
  std::string error;
  ASSERT_TRUE(ParseStrictXml(page.substr(open, close + 6 - open), svg, error)) << error;

  std::vector<std::pair<double, double>> curve;
  for (const XmlElement* line : svg.Descendants("polyline")) {
    std::istringstream points(line->Attribute("points"));
    double x, y;
    char comma;
    while (points >> x >> comma >> y) curve.emplace_back(x, y);
  }
  ASSERT_GE(curve.size(), 20u);
  double budgetY = -1, coveredX = -1, useX = -1;
  for (const XmlElement* g : svg.Descendants("g")) {
    const std::vector<const XmlElement*> lines = g->Descendants("line");
    const std::vector<const XmlElement*> texts = g->Descendants("text");
    if (lines.empty() || texts.empty()) continue;
    if (g->Attribute("class") == "budget") budgetY = std::stod(lines[0]->Attribute("y1"));
    if (texts[0]->text.rfind("covered to", 0) == 0) coveredX = std::stod(lines[0]->Attribute("x1"));
    if (texts[0]->text == "use 2 s") useX = std::stod(lines[0]->Attribute("x1"));
  }
  ASSERT_GE(budgetY, 0);
  ASSERT_GE(coveredX, 0);
  EXPECT_GT(useX, coveredX) << "used at 2 s, beyond what the budget covers:\n" << run.summary;
  // The curve rises left to right (y falls), and is at the budget's height where the figure is marked.
  for (std::size_t i = 1; i < curve.size(); ++i) {
    EXPECT_GT(curve[i].first, curve[i - 1].first);
    EXPECT_LE(curve[i].second, curve[i - 1].second + 0.01);
  }
  const auto right = std::find_if(curve.begin(), curve.end(), [&](const auto& p) { return p.first >= coveredX; });
  ASSERT_TRUE(right != curve.begin() && right != curve.end());
  const auto left = right - 1;
  const double f = (coveredX - left->first) / (right->first - left->first);
  EXPECT_NEAR(left->second + f * (right->second - left->second), budgetY, 1.0);
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ExposureSeries, BadInputIsRefusedWithOneLineAndNothingWritten) {
  Series series;
  Build(series);
  MemoryFrames frames;
  std::vector<std::string> a, b;
  AddFrames(frames, series.sensor, "dark-100ms", 0.1, false, a);
  AddFrames(frames, series.sensor, "dark-1s", 1.0, false, b);
  frames["small"].format = {W / 2, H, 65535};
  frames["small"].pixels.assign(std::size_t{W / 2} * H, 2000);
  const std::string output = (std::filesystem::temp_directory_path() / "exposure-series-table.txt").string();
  std::filesystem::remove(output);

  struct Case {
    const char* what;
    std::vector<DarkGroup> groups;
    std::vector<std::string> darkPaths;
    double use;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"a group without frames", {{0.1, a}, {1.0, {}}}, {}, 0, FIND_WRONG_USAGE, "name no file"},
      {"sizes differ across groups", {{0.1, a}, {1.0, {"small"}}}, {}, 0, FIND_REFUSED_INPUT, "128 x 192"},
      {"use far beyond", {{0.1, a}, {1.0, b}}, {}, 101.0, FIND_WRONG_USAGE, "beyond 100 x the longest"},
      {"both kinds of dark", {{0.1, a}, {1.0, b}}, {"dark-1s-0"}, 0, FIND_WRONG_USAGE, "cannot be mixed"},
      {"a use with one exposure", {{1.0, b}}, {}, 4.0, FIND_WRONG_USAGE, "two exposures or more"},
      {"an exposure of 0", {{0.0, a}, {1.0, b}}, {}, 0, FIND_WRONG_USAGE, "not from 1 us"},
      // The 100 ms frames stated at 1 s and the 1 s frames at 100 ms.
      {"exposures given the wrong way round",
       {{1.0, a}, {0.1, b}},
       {},
       4.0,
       FIND_REFUSED_INPUT,
       "the dark frames' level falls as the exposure grows (100 ms: level "},
      {"the frames of both exposures in one group",
       {{0.1, a}, {1.0, Joined(a, b)}},
       {},
       0,
       FIND_REFUSED_INPUT,
       "a frame of another kind or exposure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FindRequest request;
    request.darkGroups = c.groups;
    request.darkPaths = c.darkPaths;
    request.use.exposure = c.use;
    request.outputPath = output;
    const FindOutcome run = Find(request, frames);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.summary.find(c.says), std::string::npos) << run.summary;
    EXPECT_EQ(std::count(run.summary.begin(), run.summary.end(), '\n'), 1) << run.summary;
    EXPECT_FALSE(std::filesystem::exists(output));
  }

  // Allowed: one exposure given twice is one group, and a use shorter than the shortest.
  FindRequest twice;
  twice.darkGroups = {{0.1, a},
                      {1.0, std::vector<std::string>(b.begin(), b.begin() + 8)},
                      {1.0, std::vector<std::string>(b.begin() + 8, b.end())}};
  twice.use.exposure = 0.01;
  const FindOutcome run = Find(twice, frames);
  EXPECT_EQ(run.status, FIND_OK) << run.summary;
  EXPECT_NE(run.summary.find("1 s (16 dark"), std::string::npos) << run.summary;
  EXPECT_NE(run.summary.find("judged at: 10 ms"), std::string::npos) << run.summary;
  EXPECT_EQ(run.summary.find("far from what a sensor can do"), std::string::npos) << run.summary;

  // Stated a thousand times too short: a dark current no sensor has, told.
  FindRequest off;
  off.darkGroups = {{0.0001, a}, {0.001, b}};
  const FindOutcome told = Find(off, frames);
  EXPECT_EQ(told.status, FIND_OK) << told.summary;
  EXPECT_NE(told.summary.find("warning: the fitted dark current is far from what a sensor can do: a typical pixel's "),
            std::string::npos)
      << told.summary;
}

// The summary as a camera engineer reads it: every dark frame read is
// counted, and every figure of the series carries its unit.
TEST(ExposureSeries, TheSummaryCountsEveryFrameAndGivesEachFigureItsUnit) {
  Series series;
  Build(series);
  MemoryFrames frames;
  FindRequest request = TwoExposuresAndFlats(series, frames);
  request.use.exposure = 4.0;
  request.limits = DefectLimits{static_cast<std::int32_t>(W), static_cast<std::int32_t>(H),
                                static_cast<std::uint32_t>(CapacityUnits(256))};
  const FindOutcome run = Find(request, frames);
  ASSERT_EQ(run.status, FIND_OK) << run.summary;

  EXPECT_NE(run.summary.find("frames: 32 dark (16 at 100 ms, 16 at 1 s), 16 flat, "), std::string::npos) << run.summary;
  EXPECT_TRUE(std::regex_search(run.summary, std::regex("dark current: typical [0-9.]+ DN a second"))) << run.summary;
  EXPECT_TRUE(std::regex_search(run.summary, std::regex("spread there [0-9.]+ DN a frame"))) << run.summary;
  // A bare figure a second or a frame, or words that only the code knows.
  const struct {
    const char* what;
    const char* pattern;
  } unclear[] = {
      {"a figure a second without its unit", "[0-9] a second"},
      {"a figure a frame without its unit", "[0-9] a frame"},
      {"the budget in units", "units"},
      {"a threshold's floor", "floor"},
      {"a threshold's insides", "in the threshold"},
  };
  for (const auto& u : unclear)
    EXPECT_FALSE(std::regex_search(run.summary, std::regex(u.pattern))) << u.what << "\n" << run.summary;
}

// The same rules on the finder's own synthetic sensor, a model made apart
// from the simulated camera's: pixels so hot that the flats read them at
// full scale are hot, not dead; and darks whose level falls as the stated
// exposure grows are refused.
TEST(ExposureSeries, TheFindersOwnSensorKeepsKindsAndRefusesAFallingDarkLevel) {
  SensorModel model;
  model.width = 96;
  model.height = 72;
  model.seed = 11;
  // Dark signal near 55000 DN: with the light on top the flats clip them at full scale, far below the others.
  const std::vector<PlantedDefect> planted = PlaceDefects(model, {{PlantKind::Hot, 2700, 1, 1, 4}}, 3);
  ASSERT_EQ(planted.size(), 4u);
  const SyntheticSensor sensor(model, planted);
  MemoryFrames frames;
  std::vector<std::string> darks, flats;
  for (std::uint32_t i = 0; i < 8; ++i) {
    frames.Add("dark-" + std::to_string(i), sensor, false, i);
    frames.Add("flat-" + std::to_string(i), sensor, true, i);
    darks.push_back("dark-" + std::to_string(i));
    flats.push_back("flat-" + std::to_string(i));
  }
  FindRequest one;
  one.darkPaths = darks;
  one.flatPaths = flats;
  const FindOutcome run = Find(one, frames);
  ASSERT_EQ(run.status, FIND_OK) << run.summary;
  EXPECT_EQ(FoundOfKind(run.summary, "hot"), 4) << run.summary;
  EXPECT_EQ(FoundOfKind(run.summary, "dark/dead"), 0) << run.summary;
  for (const PlantedDefect& p : planted)
    EXPECT_TRUE(HasEntry(run.found, static_cast<std::uint32_t>(p.rect.x), static_cast<std::uint32_t>(p.rect.y)));

  // A second sensor 500 DN higher in the dark: its frames stated as the shorter exposure.
  SensorModel higher = model;
  higher.offset += 500;
  higher.seed = 12;
  const SyntheticSensor warm(higher, {});
  std::vector<std::string> high;
  for (std::uint32_t i = 0; i < 8; ++i) {
    frames.Add("high-" + std::to_string(i), warm, false, i);
    high.push_back("high-" + std::to_string(i));
  }
  FindRequest series;
  series.darkGroups = {{0.1, high}, {1.0, darks}};
  const FindOutcome refused = Find(series, frames);
  EXPECT_EQ(refused.status, FIND_REFUSED_INPUT) << refused.summary;
  EXPECT_NE(refused.summary.find("the dark frames' level falls as the exposure grows (100 ms: level "),
            std::string::npos)
      << refused.summary;
  series.darkGroups = {{0.1, darks}, {1.0, high}};
  EXPECT_EQ(Find(series, frames).status, FIND_OK);
}

}  // namespace
