// The whole command on frames in memory: the table as Read lists it, kept
// entries, the budget, the summary, the map, and every refusal with its
// message and status, leaving -o untouched.
#include "finder/FindTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "MemoryFrames.h"
#include "defects/DefectListText.h"

namespace {

// The default set: a single hot pixel, a column over the sensor's full 48 rows and a dead 2 x 2
// patch. They lie apart from one another, so a run gives three separate finds. Tests refer to them
// by index, so their order here matters.
const std::vector<PlantedDefect> PLANTED = {{{20, 17, 1, 1}, PlantKind::Hot, 15},
                                            {{30, 0, 1, 48}, PlantKind::Offset, 10},
                                            {{8, 8, 2, 2}, PlantKind::Dead, 0}};

// Binary mode keeps "\r\n" as it is on disk for the comparisons. A file that cannot be opened
// reads as an empty string, so absence has to be asked of Exists instead.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the text is complete on disk before
// the tool runs. Opening it truncates, so an earlier file of that name is replaced.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Fixture around RunFind: the frames come from memory, while the kept table, the output and the
// map are real files. SetUp prepares a request that succeeds; a test then alters request_ or
// frames_ and calls Run, which leaves its results in out_, err_ and table_.
class FindTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name holds a slash, as in
    // "NamesTheFileAndTheFaultAndWritesNothing/missingFrame". Left in, it would make the first
    // part a folder that does not exist.
    std::replace(name.begin(), name.end(), '/', '_');
    // A prefix for file names, not a folder: Path("keep.txt") ends in "_keep.txt" and lies
    // directly in the temporary folder. With the test's name in it, two tests of this fixture do
    // not share files.
    dir_ = ::testing::TempDir() + "find_tool_" + name + "_";
    Plant(PLANTED);
  }
  void TearDown() override {
    // The result of std::remove is dropped, because a name the test did not use is simply not
    // there.
    for (const char* name : {"table.txt", "keep.txt", "map.svg"}) std::remove(Path(name).c_str());
  }

  // Starts the request afresh, so limits, paths and kept entries must be set after this call or
  // they are lost. frames_ is not emptied here; the names listed in request_ decide what the tool
  // reads.
  void Plant(const std::vector<PlantedDefect>& planted, int darkFrames = 4, int flatFrames = 4) {
    SensorModel model;
    // A fixed seed repeats the same noise in each run, so the expected finds do not vary.
    model.seed = 11;
    sensor_ = std::make_unique<SyntheticSensor>(model, planted);
    request_ = FindRequest{};
    for (int i = 0; i < darkFrames; ++i) {
      const std::string name = "d" + std::to_string(i) + ".pgm";
      // The index serves as part of the name and as the frame number given to the sensor: d0.pgm
      // to d3.pgm are frames 0 to 3 of the dark stack.
      frames_.Add(name, *sensor_, false, static_cast<std::uint32_t>(i));
      request_.darkPaths.push_back(name);
    }
    for (int i = 0; i < flatFrames; ++i) {
      const std::string name = "f" + std::to_string(i) + ".pgm";
      frames_.Add(name, *sensor_, true, static_cast<std::uint32_t>(i));
      request_.flatPaths.push_back(name);
    }
  }

  std::string Path(const char* name) const { return dir_ + name; }

  // Empties both streams first, so a test may run the tool twice and compare each run's text
  // alone. Returns the command's status; the resulting table also arrives in table_.
  int Run() {
    out_.str("");
    err_.str("");
    return RunFind(request_, frames_.Opener(), out_, err_, &table_);
  }

  // Builds the expected text with the same table and formatter as the tool's result, so the tests
  // state entries and need not repeat the layout of a line.
  static std::string TableText(const std::vector<DefectEntry>& entries) {
    DefectTable table;
    for (const DefectEntry& e : entries) table.Store(e);
    return FormatDefectList(table);
  }

  std::string dir_;
  // Declared before frames_ and so destroyed after it: the sensor outlives the frames that were
  // added from it.
  std::unique_ptr<SyntheticSensor> sensor_;
  MemoryFrames frames_;
  FindRequest request_;
  std::ostringstream out_, err_;
  DefectTable table_;
};

TEST_F(FindTool, WritesTheTableAsReadListsIt) {
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  // With no output path the table goes to out_, while the summary goes to err_. A test with an
  // output path expects out_ to stay empty.
  EXPECT_EQ(out_.str(), TableText({PLANTED[0].rect, PLANTED[1].rect, PLANTED[2].rect}));
  EXPECT_EQ(FormatDefectList(table_), out_.str());
  const std::string summary = err_.str();
  EXPECT_NE(summary.find("frames: 4 dark, 4 flat, 64 x 48, full scale 65535\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("found: 3 finds: 1 hot, 0 dark/dead, 0 bright, 0 stuck, 0 noisy, 1 column, 0 row, 1 cluster\n"),
            std::string::npos)
      << summary;
  // The 18 units are 4 for the single pixel, 6 for the column and 8 for the 2 x 2 patch. Without
  // limits they are counted but nothing is dropped.
  EXPECT_NE(summary.find("budget: none given (18 units in the table)\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("dropped: 0\n"), std::string::npos) << summary;
}

TEST_F(FindTool, KeptEntriesStayAndCoverTheirFinds) {
  request_.keepPath = Path("keep.txt");
  // Mixes line endings, a blank line and leading spaces, all of which must be accepted. The first
  // entry spans columns 19 to 21 and rows 16 to 18, so it covers the hot pixel at 20, 17; the
  // second covers none of the planted defects.
  WriteFile(request_.keepPath, "19, 16, 3, 3\r\n\r\n  50, 40, 1, 1\n");
  request_.outputPath = Path("table.txt");
  WriteFile(request_.outputPath, "old table\r\n");  // replaced whole
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_EQ(out_.str(), "");
  // The hot pixel has no entry of its own, since the kept 3 x 3 entry already holds it. The kept
  // 50, 40 stays although nothing was found there.
  EXPECT_EQ(ReadFile(request_.outputPath),
            TableText({{19, 16, 3, 3}, {50, 40, 1, 1}, PLANTED[1].rect, PLANTED[2].rect}));
  // The 12 units are 8 for the 3 x 3 entry and 4 for the single pixel.
  EXPECT_NE(err_.str().find("kept: 2 entries (12 units) from " + request_.keepPath + "; 1 finds inside them not added\n"),
            std::string::npos)
      << err_.str();
  // After a successful run no partial file may remain beside the output.
  EXPECT_FALSE(Exists(request_.outputPath + ".part"));
}

TEST_F(FindTool, BudgetKeepsTheMostSevereAfterTheKeptEntries) {
  // Three single pixels that differ in strength alone, listed neither rising nor falling, so that
  // keeping the first or the last ones would not pass.
  Plant({{{10, 10, 1, 1}, PlantKind::Hot, 15}, {{40, 30, 1, 1}, PlantKind::Hot, 60}, {{50, 12, 1, 1}, PlantKind::Hot, 30}});
  // Room for 3 entries is 12 units. The kept pixel takes 4, which leaves 8 for two finds of 4
  // each: strengths 60 and 30 get in and 15 is dropped. The size must match the 64 x 48 frames, or
  // the run is refused.
  request_.limits = FindLimits{64, 48, 3};
  request_.keepPath = Path("keep.txt");
  WriteFile(request_.keepPath, "2, 2, 1, 1\r\n");
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_EQ(out_.str(), TableText({{2, 2, 1, 1}, {40, 30, 1, 1}, {50, 12, 1, 1}}));
  const std::string summary = err_.str();
  EXPECT_NE(summary.find("budget: 12 of 12 units used, 0 left\ndropped: 1\n  10, 10, 1, 1  hot, severity "),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(" (over the budget)\n"), std::string::npos) << summary;
}

TEST_F(FindTool, MapDrawsEveryEntryAndTheDropped) {
  // Room for 2 entries is 8 units against the 18 that the three finds need, so at least one find
  // has to be drawn as dropped.
  request_.limits = FindLimits{64, 48, 2};
  request_.mapPath = Path("map.svg");
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  const std::string svg = ReadFile(request_.mapPath);
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the text begins with the tag.
  ASSERT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u) << svg;
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // 8 units hold part of the hot pixel (4), the column (6) and the cluster (8): the rest is drawn apart.
  std::size_t titles = 0;
  for (std::size_t at = svg.find("<title>"); at != std::string::npos; at = svg.find("<title>", at + 1)) ++titles;
  EXPECT_EQ(titles, 1u + 3u);  // the picture's own and one per find
  EXPECT_NE(svg.find("(dropped: over the budget)</title>"), std::string::npos) << svg;
  // The legend names each kind, even those without a find in this run, and "kept" although no kept
  // table was given.
  for (const char* kind : {"hot", "dark/dead", "bright", "stuck", "noisy", "column", "row", "cluster", "kept"}) {
    EXPECT_NE(svg.find(std::string(">") + kind + "</text>"), std::string::npos) << kind;
  }
  for (const auto& keyed : table_) {
    // The last two characters of the formatted line are cut off, so that the tooltip's ": "
    // follows directly on the entry's numbers.
    EXPECT_NE(svg.find("<title>" + FormatDefectLine(keyed.second).substr(0, FormatDefectLine(keyed.second).size() - 2) + ": "),
              std::string::npos);
  }
}

TEST_F(FindTool, MapMarksAtTheSensorsEdgesStayInsideItsOutline) {
  // On a wide sensor a pixel is magnified well beyond its size.
  SensorModel model;
  model.width = 400;
  model.height = 40;
  model.seed = 5;
  // Two opposite corners, with 399, 39 as the last valid pixel, and one pixel halfway down the
  // left edge. A mark enlarged around its centre would stick out at these places.
  const std::vector<PlantedDefect> planted = {{{0, 0, 1, 1}, PlantKind::Hot, 30},
                                              {{399, 39, 1, 1}, PlantKind::Hot, 30},
                                              {{0, 20, 1, 1}, PlantKind::Hot, 30}};
  // Plant uses the default model, so the sensor, the frames and the request are set up by hand
  // here. Three dark frames without flats are enough to find hot pixels.
  sensor_ = std::make_unique<SyntheticSensor>(model, planted);
  frames_ = MemoryFrames{};
  request_ = FindRequest{};
  for (std::uint32_t i = 0; i < 3; ++i) {
    frames_.Add("d" + std::to_string(i), *sensor_, false, i);
    request_.darkPaths.push_back("d" + std::to_string(i));
  }
  request_.mapPath = Path("map.svg");
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  // All three pixels must be in the table first; otherwise a missing mark could not be told from a
  // missed find.
  ASSERT_EQ(table_.Count(), 3u);
  // The outline: the first rect after the heading; then every mark with a tooltip.
  const std::string svg = ReadFile(request_.mapPath);
  double outline[4] = {};
  const std::size_t first = svg.find("<rect x=");
  // sscanf returns how many values it converted, so 4 means that the attributes stand in the
  // expected order and are all numbers.
  ASSERT_EQ(std::sscanf(svg.c_str() + first, "<rect x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"", &outline[0],
                        &outline[1], &outline[2], &outline[3]),
            4);
  int marks = 0;
  // Starts one past the outline's own tag, so the outline is not measured against itself.
  for (std::size_t at = svg.find("<rect x=", first + 1); at != std::string::npos; at = svg.find("<rect x=", at + 1)) {
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(svg.c_str() + at, "<rect x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"", &x, &y, &w, &h), 4);
    // Compares the 8 characters from the tag's closing bracket on: a mark has its title as the
    // first child, while a swatch has none.
    if (svg.compare(svg.find('>', at), 8, "><title>") != 0) continue;  // the legend's swatches
    ++marks;
    EXPECT_GE(x, outline[0]);
    EXPECT_GE(y, outline[1]);
    // The far edges are sums of decimal values and get a small tolerance for rounding; the near
    // edges are compared as read.
    EXPECT_LE(x + w, outline[0] + outline[2] + 1e-9);
    EXPECT_LE(y + h, outline[1] + outline[3] + 1e-9);
  }
  EXPECT_EQ(marks, 3);
}

TEST_F(FindTool, SaysWhatOneDarkFrameCannotMeasure) {
  // Drops the frames from SetUp, so a single dark frame is all there is. The run must still
  // succeed and say in the summary what it left unmeasured.
  frames_ = MemoryFrames{};
  Plant(PLANTED, 1, 0);
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_NE(err_.str().find("noisy pixels: cannot be measured (fewer than 2 dark frames)\n"), std::string::npos);
  EXPECT_NE(err_.str().find("stuck pixels: cannot be measured"), std::string::npos);
}

// One way to spoil a good request, with the single line of error text it must give. spoil is a
// plain function pointer, so its lambdas cannot capture; the kept table's path, known only once
// the test runs, is passed in.
struct Refusal {
  const char* name;
  void (*spoil)(FindRequest&, MemoryFrames&, const std::string& keepPath);
  const char* message;  // after the directory, for the kept table's lines
};

// FindTool already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FindToolRefusal : public FindTool, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FindToolRefusal, NamesTheFileAndTheFaultAndWritesNothing) {
  request_.outputPath = Path("table.txt");
  // An old table is put in place and a map is asked for before the request is spoiled, so the
  // checks below can show that neither was touched or created.
  WriteFile(request_.outputPath, "old table\r\n");
  request_.mapPath = Path("map.svg");
  GetParam().spoil(request_, frames_, Path("keep.txt"));
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  std::string message = GetParam().message;
  // Kept tables are real files and are reported with their full path, while frames have bare names
  // such as "d0.pgm". So the prefix is added to messages about keep.txt alone.
  if (message.rfind("keep.txt", 0) == 0) message = dir_ + message;
  // The whole text is compared: a refusal prints its one line and no summary.
  EXPECT_EQ(err_.str(), message + "\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(ReadFile(request_.outputPath), "old table\r\n");
  EXPECT_FALSE(Exists(request_.mapPath));
}

// Each case changes a request of four dark and four flat frames that would otherwise succeed. The
// messages show that d0.pgm is the frame the others are measured against.
INSTANTIATE_TEST_SUITE_P(
    Finder, FindToolRefusal,
    ::testing::Values(
        Refusal{"missingFrame", [](FindRequest& r, MemoryFrames&, const std::string&) { r.flatPaths.push_back("gone.pgm"); },
                "gone.pgm: no such file"},
        Refusal{"otherSize",
                [](FindRequest&, MemoryFrames& f, const std::string&) {
                  f["d2.pgm"].format.width = 32;
                },
                "d2.pgm: the frame is 32 x 48, but d0.pgm is 64 x 48"},
        Refusal{"otherFullScale", [](FindRequest&, MemoryFrames& f, const std::string&) { f["f1.pgm"].format.maxValue = 255; },
                "f1.pgm: full scale 255, but d0.pgm's is 65535"},
        Refusal{"truncated", [](FindRequest&, MemoryFrames& f, const std::string&) { f["d3.pgm"].failAtRow = 10; },
                "d3.pgm: the file ends in row 10"},
        Refusal{"limitsOtherSize", [](FindRequest& r, MemoryFrames&, const std::string&) { r.limits = FindLimits{2048, 1536, 256}; },
                "d0.pgm: the frame is 64 x 48, but the sensor is 2048 x 1536"},
        Refusal{"flatInTheDark",
                [](FindRequest& r, MemoryFrames&, const std::string&) { r.flatPaths = r.darkPaths; },
                "d0.pgm: the flat frames are hardly brighter than the dark frames (median response 0 of full scale 65535)"},
        Refusal{"keptLineOutside",
                [](FindRequest& r, MemoryFrames&, const std::string& keep) {
                  r.keepPath = keep;
                  // The first line is good and the second starts at column 64, one past the last
                  // column 63, so the message must carry line number 2.
                  WriteFile(keep, "1, 1, 1, 1\r\n64, 3, 1, 1\r\n");
                },
                "keep.txt:2: Columns should be in the range [0, 64)."},
        Refusal{"keptLineMalformed",
                [](FindRequest& r, MemoryFrames&, const std::string& keep) {
                  r.keepPath = keep;
                  WriteFile(keep, "1, 1, 1\n");
                },
                "keep.txt:1: Enter one defect per line, as \"x, y, width, height\"."},
        Refusal{"keptOverCapacity",
                [](FindRequest& r, MemoryFrames&, const std::string& keep) {
                  r.keepPath = keep;
                  // 2 entries give 8 units and each single pixel takes 4, so the third line is the
                  // first that no longer fits. The size matches the frames, which rules out a
                  // refusal for that reason.
                  r.limits = FindLimits{64, 48, 2};
                  WriteFile(keep, "1, 1, 1, 1\n5, 5, 1, 1\n9, 9, 1, 1\n");
                },
                "keep.txt:3: Input data exceeds maximum capacity of the defect table."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(FindTool, MissingKeptTableIsRefused) {
  request_.keepPath = Path("keep.txt");
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  // The path and the fault are fixed; the reason that follows the colon is left open.
  EXPECT_EQ(err_.str().rfind(request_.keepPath + ": cannot be read: ", 0), 0u) << err_.str();
}

TEST_F(FindTool, UnwritableOutputIsAFailure) {
  // The folders do not exist, so the file cannot be created. This has its own status, apart from
  // refused input, and the table must not go to out_ instead.
  request_.outputPath = dir_ + "no/such/folder/table.txt";
  EXPECT_EQ(Run(), FIND_OUTPUT_FAILED);
  EXPECT_EQ(err_.str().rfind(request_.outputPath + ": cannot be written: ", 0), 0u) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

TEST_F(FindTool, KeptTableFromTheCallerIsCheckedLikeAFile) {
  DefectTable kept;
  kept.Store({3, 3, 1, 1});
  kept.Store({70, 3, 1, 1});
  request_.keepTable = kept;
  request_.keepName = "camera 7";
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  EXPECT_EQ(err_.str(), "camera 7:2: Columns should be in the range [0, 64).\n");
}

}  // namespace

// A caller that records what it hears and asks to stop after `stopAfter` questions.
class RecordingProgress : public FindProgress {
 public:
  // The default of -1 gives a recorder that listens without asking to stop.
  explicit RecordingProgress(long stopAfter = -1) : stopAfter_(stopAfter) {}
  void Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) override {
    heard.push_back({phase, framesRead, framesTotal});
  }
  // The count rises after the comparison: with stopAfter 0 the first question is answered yes,
  // with 5 the sixth, and so are all later ones. When negative, the first test ends the expression
  // and nothing is counted.
  bool StopRequested() override { return stopAfter_ >= 0 && questions_++ >= stopAfter_; }

  struct Heard {
    FindPhase phase;
    std::size_t read, total;
    bool operator==(const Heard& o) const { return phase == o.phase && read == o.read && total == o.total; }
  };
  std::vector<Heard> heard;

 private:
  long stopAfter_;
  long questions_ = 0;
};

TEST_F(FindTool, ProgressHearsEveryFrameInItsPhaseAndDoesNotChangeTheResult) {
  Plant(PLANTED, 2, 1);
  ASSERT_EQ(Run(), FIND_OK);
  const std::string alone = out_.str();
  ASSERT_FALSE(alone.empty());

  RecordingProgress progress;
  // Run passes no progress object, so this second run clears the streams itself and calls RunFind
  // directly with the same request.
  out_.str("");
  err_.str("");
  ASSERT_EQ(RunFind(request_, frames_.Opener(), out_, err_, &table_, &progress), FIND_OK);
  EXPECT_EQ(out_.str(), alone);
  using H = RecordingProgress::Heard;
  // Two dark frames and one flat make the total of 3. The count runs on across the stacks, so the
  // flats start at 2 of 3. Each stack reports once at its start and once after each frame, and its
  // analysis follows.
  const std::vector<H> expected = {{FindPhase::DarkFrames, 0, 3}, {FindPhase::DarkFrames, 1, 3},
                                   {FindPhase::DarkFrames, 2, 3}, {FindPhase::Analysis, 2, 3},
                                   {FindPhase::FlatFrames, 2, 3}, {FindPhase::FlatFrames, 3, 3},
                                   {FindPhase::Analysis, 3, 3},   {FindPhase::Table, 3, 3}};
  EXPECT_EQ(progress.heard, expected);
}

TEST_F(FindTool, AStopEndsTheRunWithNothingWrittenWhereverItComes) {
  request_.outputPath = Path("table.txt");
  WriteFile(request_.outputPath, "before\r\n");
  // The sensor has 48 rows: a stop in the first frame, in a later one, and
  // between the stacks' analyses.
  for (long stopAfter : {0L, 5L, 48L * 5, 48L * 8 + 1}) {
    // A new recorder per round, so that the questions are counted from zero. The eight frames hold
    // 48 x 8 = 384 rows; the largest value, 385, lies beyond them.
    RecordingProgress progress(stopAfter);
    out_.str("");
    err_.str("");
    EXPECT_EQ(RunFind(request_, frames_.Opener(), out_, err_, &table_, &progress), FIND_CANCELLED)
        << "stop after " << stopAfter;
    EXPECT_EQ(out_.str(), "");
    // Unlike a refusal, a stop leaves no message; the status alone tells the caller.
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(ReadFile(request_.outputPath), "before\r\n");
  }
}
