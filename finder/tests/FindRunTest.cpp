// The whole command on frames in memory: the table as Read lists it, kept
// entries, the budget, the summary, the map, and every refusal with its
// message and status, leaving -o untouched.
#include "finder/FindRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "MemoryFrames.h"
#include "StrictXml.h"
#include "defects/DefectListText.h"
#include "finder/RunAnalysis.h"

namespace {

// On the 64 x 48 sensor the tests use by default these are one pixel, a column over the full
// height of 48 rows and a 2 x 2 block. They are listed with one entry each and take 4, 6 and 8
// units of the table's room, which is where the figures of 4.5 entries and of three finds in the
// tests come from.
const std::vector<PlantedDefect> PLANTED = {
    {{20, 17, 1, 1}, PlantKind::Hot, 15}, {{30, 0, 1, 48}, PlantKind::Offset, 10}, {{8, 8, 2, 2}, PlantKind::Dead, 0}};

// Binary mode keeps "\r\n" as it was written, so comparisons see the exact bytes. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement and
// RunFind can replace it at once.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A stream that takes nothing, as a full disk or a closed pipe.
class RefusingBuffer : public std::streambuf {
 protected:
  // No put area is set, so a single character ends up in overflow and a block of text in xsputn.
  // Both have to fail, as an ostream may write either way; it then sets its badbit, the sign of
  // failure that RunFind can see.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Each test starts from a request that succeeds, built in SetUp, changes what it is about and
// calls Run. The frames live in memory; what is written to disk carries a prefix of the test's
// own, so tests running side by side do not touch each other's files.
class FindRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test is named like "Test/missingFrame". The slash would turn the prefix into
    // a path through a folder that does not exist.
    std::replace(name.begin(), name.end(), '/', '_');
    // This is a prefix for file names, not a folder: "table.txt" becomes
    // "find_tool_<test>_table.txt" in the temporary folder.
    dir_ = ::testing::TempDir() + "find_tool_" + name + "_";
    Plant(PLANTED);
  }
  void TearDown() override {
    // Removing a file that was not written fails without harm. A test that writes under another
    // name has to add it here, or the file stays behind.
    for (const char* name : {"table.txt", "keep.txt", "map.svg", "report.html"}) std::remove(Path(name).c_str());
  }

  // Builds the sensor and a fresh request naming its frames. Whatever was set in request_ before
  // is lost, so limits, paths and kept entries have to be set after this call. Frames from an
  // earlier call are not cleared, but the new request does not name them unless they are planted
  // again.
  void Plant(const std::vector<PlantedDefect>& planted, int darkFrames = 4, int flatFrames = 4) {
    SensorModel model;
    model.seed = 11;
    sensor_ = std::make_unique<SyntheticSensor>(model, planted);
    request_ = FindRequest{};
    for (int i = 0; i < darkFrames; ++i) {
      const std::string name = "d" + std::to_string(i) + ".pgm";
      // The flag tells a dark frame (false) from a flat one (true), and the last argument is the
      // frame's number within its kind.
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

  // The names, after this test's prefix, of the files it has in the temporary folder.
  std::vector<std::string> FilesOfThisTest() const {
    const std::filesystem::path prefix(dir_);
    const std::string stem = prefix.filename().string();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(prefix.parent_path())) {
      const std::string name = entry.path().filename().string();
      // The writer's temporary files start with a dot before the target's name.
      const std::size_t at = name.find(stem);
      // Cuts the prefix out wherever it stands, so a leftover such as ".find_tool_X_table.txt.tmp"
      // is listed as ".table.txt.tmp" and shows up beside "table.txt".
      if (at != std::string::npos) names.push_back(name.substr(0, at) + name.substr(at + stem.size()));
    }
    // A directory is listed in no fixed order; sorting makes the result comparable with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Empties both streams first, so a test can run several times and see the text of the last run
  // alone. The request is left as it is, and the resulting table goes to table_. Tests that need a
  // progress listener or another output stream call RunFind themselves and have to clear the
  // streams by hand.
  int Run() {
    out_.str("");
    err_.str("");
    return RunFind(request_, frames_.Opener(), out_, err_, &table_);
  }

  // Builds the expected text through DefectTable and the same formatter as the tool, so tests name
  // the entries they expect and leave the line format and the order of lines to those two.
  static std::string TableText(const std::vector<DefectEntry>& entries) {
    DefectTable table;
    for (const DefectEntry& e : entries) table.Store(e);
    return FormatDefectList(table);
  }

  std::string dir_;
  std::unique_ptr<SyntheticSensor> sensor_;
  MemoryFrames frames_;
  FindRequest request_;
  std::ostringstream out_, err_;
  DefectTable table_;
};

TEST_F(FindRunTest, WritesTheTableAsReadListsIt) {
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  // With no output path set, the table goes to standard output and the summary to the error
  // stream, so the two can be compared apart.
  EXPECT_EQ(out_.str(), TableText({PLANTED[0].rect, PLANTED[1].rect, PLANTED[2].rect}));
  EXPECT_EQ(FormatDefectList(table_), out_.str());
  const std::string summary = err_.str();
  EXPECT_NE(summary.find("frames: 4 dark, 4 flat, 64 x 48, full scale 65535\n"), std::string::npos) << summary;
  // A find is counted under its shape before its cause: the dead 2 x 2 block is the one cluster
  // and leaves dark/dead at 0, and the offset column counts as a column.
  EXPECT_NE(
      summary.find("found: 3 finds: 1 hot, 0 dark/dead, 0 bright, 0 stuck, 0 noisy, 1 column, 0 row, 1 cluster\n"),
      std::string::npos)
      << summary;
  // One pixel, one column and one cluster make 1 + 1.5 + 2 = 4.5 entries.
  EXPECT_NE(summary.find(
                "budget: none given (the table takes the room of 4.5 pixel entries; a line takes 1.5, a cluster 2)\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("dropped: 0\n"), std::string::npos) << summary;
}

TEST_F(FindRunTest, KeptEntriesStayAndCoverTheirFinds) {
  request_.keepName = Path("keep.txt");
  // The 3 x 3 block covers columns 19 to 21 and rows 16 to 18, so the hot pixel at 20, 17 lies
  // inside it and gets no entry of its own. The blank line, the leading spaces and the mixed line
  // ends have to be accepted too.
  request_.keepText = "19, 16, 3, 3\r\n\r\n  50, 40, 1, 1\n";
  request_.outputPath = Path("table.txt");
  WriteFile(request_.outputPath, "old table\r\n");  // replaced whole
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(ReadFile(request_.outputPath),
            TableText({{19, 16, 3, 3}, {50, 40, 1, 1}, PLANTED[1].rect, PLANTED[2].rect}));
  // The block takes the room of 2 pixel entries as a cluster and the single pixel 1, hence 3 for 2
  // entries.
  EXPECT_NE(err_.str().find("kept: 2 entries (the room of 3 pixel entries) from " + request_.keepName +
                            "; 1 finds inside them not added\n"),
            std::string::npos)
      << err_.str();
  // keep.txt is not in the list because the kept text is handed over in the request; its name only
  // serves the messages. The table is the one file expected, which also shows that the temporary
  // file used to replace it is gone.
  EXPECT_EQ(FilesOfThisTest(), (std::vector<std::string>{"table.txt"})) << "a temporary file was left";
}

TEST_F(FindRunTest, BudgetKeepsTheMostSevereAfterTheKeptEntries) {
  Plant({{{10, 10, 1, 1}, PlantKind::Hot, 15},
         {{40, 30, 1, 1}, PlantKind::Hot, 60},
         {{50, 12, 1, 1}, PlantKind::Hot, 30}});
  // Three entries are 12 units. The kept pixel takes 4 of them although no defect was planted
  // there, and the 8 left hold two of the three hot pixels: those of 60 and 30 stay and the one of
  // 15 is dropped.
  request_.limits = DefectLimits{64, 48, 3 * UNITS_PER_CAPACITY_ENTRY};
  request_.keepName = Path("keep.txt");
  request_.keepText = "2, 2, 1, 1\r\n";
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_EQ(out_.str(), TableText({{2, 2, 1, 1}, {40, 30, 1, 1}, {50, 12, 1, 1}}));
  const std::string summary = err_.str();
  // The room is told for each shape on its own: 12 units hold 3 pixels of 4, 2 columns of 6 or 1
  // cluster of 8. The text stops before the severity's figure, which is measured from noisy
  // frames; the reason after it is looked for separately.
  EXPECT_NE(
      summary.find(
          "budget: 3 of 3 pixel entries used, 0 left (room for 3 pixel / 2 column / 1 cluster entries; a line takes 1.5, "
          "a cluster 2)\ndropped: 1\n  10, 10, 1, 1  hot, severity "),
      std::string::npos)
      << summary;
  EXPECT_NE(summary.find(" (over the budget)\n"), std::string::npos) << summary;
}

// Every map is read by a strict XML reader first: a browser shows nothing
// of a file that is not XML.
XmlElement ReadMap(const std::string& path) {
  // The checks here are EXPECT, not ASSERT, because ASSERT can only be used in functions that
  // return nothing. After a parse error the test goes on with whatever was read, and its later
  // checks may fail as well.
  XmlElement svg;
  std::string error;
  EXPECT_TRUE(ParseStrictXml(ReadFile(path), svg, error)) << error;
  EXPECT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.Attribute("xmlns"), "http://www.w3.org/2000/svg");
  return svg;
}

// The marks: the rectangles with a tooltip.
std::vector<const XmlElement*> Marks(const XmlElement& svg) {
  // The pointers lead into the tree of `svg`, so the element has to outlive the result. Rectangles
  // without a tooltip, such as the outline, are left out.
  std::vector<const XmlElement*> marks;
  for (const XmlElement* rect : svg.Descendants("rect"))
    if (!rect->Descendants("title").empty()) marks.push_back(rect);
  return marks;
}

TEST_F(FindRunTest, MapDrawsEveryEntryAndTheDropped) {
  request_.limits = DefectLimits{64, 48, 2 * UNITS_PER_CAPACITY_ENTRY};
  request_.mapPath = Path("map.svg");
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  const XmlElement svg = ReadMap(request_.mapPath);
  // 8 units hold part of the hot pixel (4), the column (6) and the cluster (8): the rest is drawn apart.
  const std::vector<const XmlElement*> marks = Marks(svg);
  // Dropped finds are drawn as well, so the map has three marks however many entries fit.
  ASSERT_EQ(marks.size(), 3u);
  std::size_t dropped = 0;
  for (const XmlElement* mark : marks) {
    const std::string tip = mark->Descendants("title")[0]->text;
    // The tooltip tells which marks were dropped; their look has to agree with it, fainter and
    // with a dashed outline, so that a reader can tell them apart without hovering.
    if (tip.find("(dropped: over the budget)") != std::string::npos) {
      ++dropped;
      EXPECT_EQ(mark->Attribute("fill-opacity"), "0.3") << tip;
      EXPECT_EQ(mark->Attribute("stroke-dasharray"), "2,2") << tip;
    } else {
      EXPECT_EQ(mark->Attribute("fill-opacity"), "0.75") << tip;
      EXPECT_EQ(mark->Attribute("stroke-dasharray"), "") << tip;
    }
  }
  // Taken from the table and not written as a number, since which entry fits depends on the
  // measured severities. Any two of the three need at least 4 + 6 = 10 units, more than the 8
  // given, so no more than one can be in the table.
  EXPECT_EQ(dropped, 3u - table_.Count());
  std::vector<std::string> legend;
  for (const XmlElement* text : svg.Descendants("text")) legend.push_back(text->text);
  // The legend has to name all kinds, also those with no mark on this map.
  for (const char* kind : {"hot", "dark/dead", "bright", "stuck", "noisy", "column", "row", "cluster", "kept"}) {
    EXPECT_NE(std::find(legend.begin(), legend.end(), kind), legend.end()) << kind;
  }
  for (const auto& keyed : table_) {
    const std::string line = FormatDefectLine(keyed.second);
    // Drops the two characters of the line's end and adds the colon, giving for instance "20, 17,
    // 1, 1: ". With the colon in the prefix, an entry cannot match a tooltip whose numbers merely
    // begin alike.
    const std::string prefix = line.substr(0, line.size() - 2) + ": ";
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const XmlElement* mark) {
      return mark->Descendants("title")[0]->text.rfind(prefix, 0) == 0;
    })) << prefix;
  }
}

// The report shows the map --map writes, and the summary, the map and the
// report count the kept entries alike: the kept table's, whatever the finds.
TEST_F(FindRunTest, TheReportHoldsTheMapWrittenAndAllTellTheKeptEntriesAlike) {
  // Room for the kept two and one of the column and the cluster.
  request_.limits = DefectLimits{64, 48, 6 * UNITS_PER_CAPACITY_ENTRY};
  request_.keepName = Path("keep.txt");
  // The kept block takes 8 units and the kept pixel 4, which leaves 12 of 24. The hot pixel lies
  // inside the block; the column and the cluster would need 6 + 8 = 14, so one of them is added
  // and the table ends with 3 entries.
  request_.keepText = "19, 16, 3, 3\r\n50, 40, 1, 1\r\n";
  request_.mapPath = Path("map.svg");
  request_.reportPath = Path("report.html");
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  const std::string map = ReadFile(request_.mapPath), report = ReadFile(request_.reportPath);
  // The map has to begin with its root element. An XML declaration before it would have no place
  // inside the report's HTML, where the same text is put unchanged.
  ASSERT_EQ(map.rfind("<svg", 0), 0u);
  const std::size_t at = report.find(map);
  ASSERT_NE(at, std::string::npos) << "the report's map is not the one written";
  // The search starts behind the map just found, so a second one drawn by other code would be
  // noticed.
  EXPECT_EQ(report.find("<title>Defect map</title>", at + map.size()), std::string::npos) << "a second map";

  // Counts occurrences in the raw text, so the checks below depend on the exact markup, including
  // the order of attributes and the quotes.
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
    return n;
  };
  EXPECT_NE(err_.str().find("kept: 2 entries"), std::string::npos) << err_.str();
  EXPECT_EQ(count(map, ": kept</title>"), 2u);
  EXPECT_EQ(count(report, "<tr class=\"kept\">"), 2u);
  EXPECT_EQ(count(report, "<tr class=\"added\">"), 1u);
  EXPECT_EQ(table_.Count(), 3u);
}

TEST_F(FindRunTest, MapMarksAtTheSensorsEdgesStayInsideItsOutline) {
  // On a wide sensor a pixel is magnified well beyond its size.
  SensorModel model;
  model.width = 400;
  model.height = 40;
  model.seed = 5;
  const std::vector<PlantedDefect> planted = {
      {{0, 0, 1, 1}, PlantKind::Hot, 30}, {{399, 39, 1, 1}, PlantKind::Hot, 30}, {{0, 20, 1, 1}, PlantKind::Hot, 30}};
  // Plant uses the model's default size, so the sensor, frames and request are built here by hand
  // for a sensor of 400 x 40. Three dark frames and no flats are enough to find hot pixels.
  sensor_ = std::make_unique<SyntheticSensor>(model, planted);
  frames_ = MemoryFrames{};
  request_ = FindRequest{};
  for (std::uint32_t i = 0; i < 3; ++i) {
    frames_.Add("d" + std::to_string(i), *sensor_, false, i);
    request_.darkPaths.push_back("d" + std::to_string(i));
  }
  request_.mapPath = Path("map.svg");
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  ASSERT_EQ(table_.Count(), 3u);
  // The outline: the first rect with a position; then every mark with a tooltip.
  const XmlElement svg = ReadMap(request_.mapPath);
  // Gives x, y, width and height in that order. std::stod throws when an attribute is missing or
  // is no number, which fails the test.
  const auto box = [](const XmlElement& rect) {
    return std::vector<double>{std::stod(rect.Attribute("x")), std::stod(rect.Attribute("y")),
                               std::stod(rect.Attribute("width")), std::stod(rect.Attribute("height"))};
  };
  const std::vector<const XmlElement*> rects = svg.Descendants("rect");
  // A rectangle without an x, such as a background, is passed over. This relies on the outline
  // being drawn before the marks.
  const auto outlineAt =
      std::find_if(rects.begin(), rects.end(), [](const XmlElement* r) { return !r->Attribute("x").empty(); });
  ASSERT_NE(outlineAt, rects.end());
  const std::vector<double> outline = box(**outlineAt);
  const std::vector<const XmlElement*> marks = Marks(svg);
  EXPECT_EQ(marks.size(), 3u);
  for (const XmlElement* mark : marks) {
    const std::vector<double> b = box(*mark);
    EXPECT_GE(b[0], outline[0]);
    EXPECT_GE(b[1], outline[1]);
    // Position and size are read back from decimal text and added, so a mark that ends exactly on
    // the outline may come out a rounding error beyond it.
    EXPECT_LE(b[0] + b[2], outline[0] + outline[2] + 1e-9);
    EXPECT_LE(b[1] + b[3], outline[1] + outline[3] + 1e-9);
  }
}

TEST_F(FindRunTest, SaysWhatOneDarkFrameCannotMeasure) {
  frames_ = MemoryFrames{};
  // Noise is judged by how a pixel varies from frame to frame, which a single frame cannot show.
  // The run still succeeds and says in the summary which kinds were not looked for.
  Plant(PLANTED, 1, 0);
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_NE(err_.str().find("noisy pixels: cannot be measured (fewer than 2 dark frames)\n"), std::string::npos);
  EXPECT_NE(err_.str().find("stuck pixels: cannot be measured"), std::string::npos);
}

// One way to spoil a good request and the message it must bring. `name` becomes part of the test's
// name, so it has to be unique and made of letters and digits.
struct Refusal {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. The kept
  // table's path depends on the running test and is therefore passed in.
  void (*spoil)(FindRequest&, MemoryFrames&, const std::string& keepName);
  const char* message;  // after the directory, for the kept table's lines
};

class FindRunRefusal : public FindRunTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FindRunRefusal, NamesTheFileAndTheFaultAndWritesNothing) {
  request_.outputPath = Path("table.txt");
  // An old table is put in place first: a refused run must leave it byte for byte, not merely
  // avoid writing a new one.
  WriteFile(request_.outputPath, "old table\r\n");
  request_.mapPath = Path("map.svg");
  // Runs after SetUp has built a request that would succeed, so the refusal can only come from the
  // one thing changed here.
  GetParam().spoil(request_, frames_, Path("keep.txt"));
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  std::string message = GetParam().message;
  // The table of cases is made before the test's prefix is known. A message that starts with
  // "keep.txt" gets it here, as the tool prints the name it was given.
  if (message.rfind("keep.txt", 0) == 0) message = dir_ + message;
  // The whole error text is compared: a refusal is one line, with no part of the summary before or
  // after it.
  EXPECT_EQ(err_.str(), message + "\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(ReadFile(request_.outputPath), "old table\r\n");
  EXPECT_FALSE(Exists(request_.mapPath));
}

INSTANTIATE_TEST_SUITE_P(
    Finder, FindRunRefusal,
    ::testing::Values(
        Refusal{"missingFrame",
                [](FindRequest& r, MemoryFrames&, const std::string&) { r.flatPaths.push_back("gone.pgm"); },
                "gone.pgm: no such file"},
        Refusal{"otherSize", [](FindRequest&, MemoryFrames& f, const std::string&) { f["d2.pgm"].format.width = 32; },
                "d2.pgm: the frame is 32 x 48, but d0.pgm is 64 x 48"},
        Refusal{"otherFullScale",
                [](FindRequest&, MemoryFrames& f, const std::string&) { f["f1.pgm"].format.maxValue = 255; },
                "f1.pgm: full scale 255, but d0.pgm's is 65535"},
        Refusal{"truncated", [](FindRequest&, MemoryFrames& f, const std::string&) { f["d3.pgm"].failAtRow = 10; },
                "d3.pgm: the file ends in row 10"},
        Refusal{"limitsOtherSize",
                [](FindRequest& r, MemoryFrames&, const std::string&) {
                  r.limits = DefectLimits{2048, 1536, 256 * UNITS_PER_CAPACITY_ENTRY};
                },
                "d0.pgm: the frame is 64 x 48, but the sensor is 2048 x 1536"},
        Refusal{
            "flatInTheDark",
            [](FindRequest& r, MemoryFrames& f, const std::string&) {
              // Other dark frames as flats: copies of the darks, each with one sample changed.
              r.flatPaths.clear();
              for (const std::string& dark : r.darkPaths) {
                const std::string copy = "copy-" + dark;
                f[copy] = f[dark];
                // Flipping the lowest bit moves one sample of 3072 by one step. The copies are no
                // longer identical to the darks, yet the median response stays 0.
                f[copy].pixels[0] ^= 1;
                r.flatPaths.push_back(copy);
              }
            },
            "copy-d0.pgm: the flat frames are hardly brighter than the dark frames (median response 0 of full scale 65535)"},
        Refusal{"keptLineOutside",
                [](FindRequest& r, MemoryFrames&, const std::string& keep) {
                  r.keepName = keep;
                  // Columns run from 0 to 63, so 64 is the first value outside. The good first
                  // line shows that the message counts lines from 1 and names the bad one.
                  r.keepText = "1, 1, 1, 1\r\n64, 3, 1, 1\r\n";
                },
                "keep.txt:2: Columns should be in the range [0, 64)."},
        Refusal{"keptLineMalformed",
                [](FindRequest& r, MemoryFrames&, const std::string& keep) {
                  r.keepName = keep;
                  r.keepText = "1, 1, 1\n";
                },
                "keep.txt:1: Enter one defect per line, as \"x, y, width, height\"."},
        Refusal{"keptOverCapacity",
                [](FindRequest& r, MemoryFrames&, const std::string& keep) {
                  r.keepName = keep;
                  // Room for two pixels, 8 units: the third line is the first that does not fit,
                  // and it is the one named.
                  r.limits = DefectLimits{64, 48, 2 * UNITS_PER_CAPACITY_ENTRY};
                  r.keepText = "1, 1, 1, 1\n5, 5, 1, 1\n9, 9, 1, 1\n";
                },
                "keep.txt:3: Input data exceeds maximum capacity of the defect table."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The need is known from the first frame's size, before any stack: a need
// above the free memory is refused with both figures, in one line.
TEST_F(FindRunTest, ANeedTheMachineCannotMeetIsRefusedWithBothFigures) {
  MemoryFrame& big = frames_["big.pgm"];
  big.format = {8000, 6000, 65535};
  big.failAtRow = 0;  // never read: refused first
  // The flat frames of 64 x 48 stay in the request. Their other size is not what gets reported,
  // because the memory is checked before they are compared.
  request_.darkPaths = {"big.pgm"};
  // One byte less than 500 MB is shown as 499, so a megabyte is a million bytes here and the free
  // memory is rounded down.
  request_.availableMemory = [] { return std::optional<std::uint64_t>(499'999'999); };
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  const std::string prefix = "big.pgm: the frame is 8000 x 6000: finding its defects needs ";
  const std::string suffix = " MB; 499 MB are free\n";
  const std::string line = err_.str();
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  ASSERT_GT(line.size(), prefix.size() + suffix.size()) << line;
  ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
  // At least the dark stack's sums and the marks, 15 bytes a pixel, and not
  // much more: the figure tells what the run will hold.
  const double needMb = std::stod(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
  // For 48 million pixels the bounds are 720 and 864 MB.
  EXPECT_GE(needMb, 8000.0 * 6000 * 15 / 1e6);
  EXPECT_LE(needMb, 8000.0 * 6000 * 18 / 1e6);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(FindRunTest, ANeedJustMetRunsAndOneByteShortIsRefused) {
  const std::uint64_t need = RunAnalysis::MemoryNeed(64, 48);
  // Memory equal to the need is enough; the refusal begins at one byte less.
  request_.availableMemory = [need] { return std::optional<std::uint64_t>(need); };
  EXPECT_EQ(Run(), FIND_OK) << err_.str();
  request_.availableMemory = [need] { return std::optional<std::uint64_t>(need - 1); };
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  EXPECT_NE(err_.str().find("are free"), std::string::npos) << err_.str();
  // A system that cannot tell does not stop the run.
  request_.availableMemory = [] { return std::optional<std::uint64_t>(); };
  EXPECT_EQ(Run(), FIND_OK) << err_.str();
}

TEST_F(FindRunTest, UnwritableOutputIsAFailure) {
  // Missing folders are not created for the output, so opening the file fails. The analysis itself
  // went well, hence a status of its own, apart from that of refused input.
  request_.outputPath = dir_ + "no/such/folder/table.txt";
  EXPECT_EQ(Run(), FIND_OUTPUT_FAILED);
  // Only the start is compared, as the reason that follows may differ between systems.
  EXPECT_EQ(err_.str().rfind(request_.outputPath + ": cannot be written: ", 0), 0u) << err_.str();
  EXPECT_EQ(out_.str(), "");

  // Standard output that takes nothing: a failure too, and the map beside it is still whole.
  request_.outputPath = "-";
  request_.mapPath = Path("map.svg");
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  err_.str("");
  EXPECT_EQ(RunFind(request_, frames_.Opener(), out, err_, &table_), FIND_OUTPUT_FAILED);
  EXPECT_EQ(err_.str(), "standard output: cannot be written\n");
}

// "-" is standard output for the table and for the map, never a file named "-".
TEST_F(FindRunTest, DashIsStandardOutput) {
  // Worked out once, to show that the same table comes out whether it goes to standard output or
  // to a file.
  const std::string table = TableText({PLANTED[0].rect, PLANTED[1].rect, PLANTED[2].rect});
  request_.outputPath = "-";
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_EQ(out_.str(), table);
  // A tool that took the dash for a name would leave such a file in the working folder, not under
  // the test's prefix.
  EXPECT_FALSE(Exists("-"));

  request_.outputPath = Path("table.txt");
  request_.mapPath = "-";
  ASSERT_EQ(Run(), FIND_OK) << err_.str();
  EXPECT_EQ(ReadFile(Path("table.txt")), table);
  EXPECT_EQ(out_.str().rfind("<svg", 0), 0u) << out_.str().substr(0, 100);
  EXPECT_FALSE(Exists("-"));

  // No two outputs can share it.
  const std::string file = Path("t.txt");
  // The map still goes to "-" from the step before, so the cases are table and map, all three, and
  // map and report. An empty report path asks for no report.
  for (const auto& [tableTo, reportTo] : {std::pair<std::string, std::string>{"-", ""}, {"-", "-"}, {file, "-"}}) {
    SCOPED_TRACE("-o " + tableTo + ", --report " + reportTo);
    request_.outputPath = tableTo;
    request_.reportPath = reportTo;
    EXPECT_EQ(Run(), FIND_WRONG_USAGE);
    EXPECT_EQ(err_.str(),
              "Only one of the table, the map and the report can go to standard output: give the others a file.\n");
    EXPECT_EQ(out_.str(), "");
    // The third case names a real file for the table. The conflict has to be found before anything
    // is written, so that file must not appear.
    EXPECT_FALSE(Exists(file));
  }
}

TEST_F(FindRunTest, KeptTableFromTheCallerIsCheckedLikeAFile) {
  DefectTable kept;
  kept.Store({3, 3, 1, 1});
  kept.Store({70, 3, 1, 1});
  request_.keepText = FormatDefectList(kept);
  // The name is a label for messages and need not be a path.
  request_.keepName = "camera 7";
  EXPECT_EQ(Run(), FIND_REFUSED_INPUT);
  EXPECT_EQ(err_.str(), "camera 7:2: Columns should be in the range [0, 64).\n");
}

}  // namespace

// A caller that records what it hears and asks to stop after `stopAfter` questions.
class RecordingProgress : public FindProgress {
 public:
  explicit RecordingProgress(long stopAfter = -1) : stopAfter_(stopAfter) {}
  void Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) override {
    heard.push_back({phase, framesRead, framesTotal});
  }
  // With the default of -1 the first test fails at once, so nothing is counted and the run goes to
  // its end. Otherwise `stopAfter` questions are answered with no and the next with yes: 0 stops
  // at the first, 5 at the sixth.
  bool StopRequested() override { return stopAfter_ >= 0 && questions_++ >= stopAfter_; }

  struct Heard {
    FindPhase phase;
    std::size_t read, total;
    // Needed to compare whole lists of reports in one EXPECT_EQ.
    bool operator==(const Heard& o) const { return phase == o.phase && read == o.read && total == o.total; }
  };
  std::vector<Heard> heard;

 private:
  long stopAfter_;
  long questions_ = 0;
};

TEST_F(FindRunTest, ProgressHearsEveryFrameInItsPhaseAndDoesNotChangeTheResult) {
  Plant(PLANTED, 2, 1);
  ASSERT_EQ(Run(), FIND_OK);
  const std::string alone = out_.str();
  // Guards the comparison below, which two empty tables would pass as well.
  ASSERT_FALSE(alone.empty());

  RecordingProgress progress;
  out_.str("");
  err_.str("");
  ASSERT_EQ(RunFind(request_, frames_.Opener(), out_, err_, &table_, &progress), FIND_OK);
  EXPECT_EQ(out_.str(), alone);
  using H = RecordingProgress::Heard;
  // The count runs on over both stacks and is not reset for the flats: after two darks, the flat
  // phase begins at 2 of 3. A phase reports the count it starts from before its first frame is
  // read, and each stack is followed by an analysis of its own.
  const std::vector<H> expected = {{FindPhase::DarkFrames, 0, 3}, {FindPhase::DarkFrames, 1, 3},
                                   {FindPhase::DarkFrames, 2, 3}, {FindPhase::Analysis, 2, 3},
                                   {FindPhase::FlatFrames, 2, 3}, {FindPhase::FlatFrames, 3, 3},
                                   {FindPhase::Analysis, 3, 3},   {FindPhase::Table, 3, 3}};
  EXPECT_EQ(progress.heard, expected);
}

// Three dark frames as the pages of one file are three frames, in the
// progress and the summary, and give the table of three files.
TEST_F(FindRunTest, ProgressAndSummaryCountTheFramesOfAStack) {
  Plant(PLANTED, 3, 1);
  ASSERT_EQ(Run(), FIND_OK);
  const std::string apart = out_.str();
  ASSERT_FALSE(apart.empty());

  // The pages use the numbers 0 to 2, the same as the three separate files before, so both runs
  // see the same dark frames and have to give the same table.
  frames_.Add("darks.tif", *sensor_, false, 0);
  frames_.AddPage("darks.tif", *sensor_, false, 1);
  frames_.AddPage("darks.tif", *sensor_, false, 2);
  request_.darkPaths = {"darks.tif"};
  RecordingProgress progress;
  out_.str("");
  err_.str("");
  ASSERT_EQ(RunFind(request_, frames_.Opener(), out_, err_, &table_, &progress), FIND_OK);
  EXPECT_EQ(out_.str(), apart);
  EXPECT_EQ(err_.str().rfind("frames: 3 dark, 1 flat, 64 x 48", 0), 0u) << err_.str();
  using H = RecordingProgress::Heard;
  // The total is 4, three pages and one flat, and it is already right in the first report, before
  // any page is counted as read.
  const std::vector<H> expected = {
      {FindPhase::DarkFrames, 0, 4}, {FindPhase::DarkFrames, 1, 4}, {FindPhase::DarkFrames, 2, 4},
      {FindPhase::DarkFrames, 3, 4}, {FindPhase::Analysis, 3, 4},   {FindPhase::FlatFrames, 3, 4},
      {FindPhase::FlatFrames, 4, 4}, {FindPhase::Analysis, 4, 4},   {FindPhase::Table, 4, 4}};
  EXPECT_EQ(progress.heard, expected);
}

TEST_F(FindRunTest, AStopEndsTheRunWithNothingWrittenWhereverItComes) {
  request_.outputPath = Path("table.txt");
  WriteFile(request_.outputPath, "before\r\n");
  // The sensor has 48 rows: a stop in the first frame, in a later one, and
  // between the stacks' analyses.
  for (long stopAfter : {0L, 5L, 48L * 5, 48L * 8 + 1}) {
    // Eight frames of 48 rows are 384 rows. The value 240 equals the rows of five frames, past the
    // four darks, and 385 is one more than all rows together, so that case passes only if the run
    // asks at least 386 times, some of them outside the reading of rows.
    RecordingProgress progress(stopAfter);
    out_.str("");
    err_.str("");
    EXPECT_EQ(RunFind(request_, frames_.Opener(), out_, err_, &table_, &progress), FIND_CANCELLED)
        << "stop after " << stopAfter;
    EXPECT_EQ(out_.str(), "");
    // A stop is the caller's own wish, so unlike a refusal it leaves no message; the status alone
    // tells it.
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(ReadFile(request_.outputPath), "before\r\n");
  }
}
