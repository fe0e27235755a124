// Measures `find` on the simulator's frames, as a user runs it: for the
// default camera (2048 x 1536) and a 20-megapixel sensor (5472 x 3648),
// 16 dark and 16 flat frames written by `camsim frames`'s code as 16-bit PGM
// files (not timed), one run for each defect strength (3 to 50 noise units,
// set through the sensor's settings). Prints recall and precision of the
// entries against the planted truth (an entry counts when its rectangle is
// exactly the planted one), the time of the whole command on the files, of
// the analysis alone (its own calls, the reading not counted), and of merely reading and averaging the same files with
// a plain loop (the floor), what --report adds to the whole command in processor time and what drawing the page takes
// alone, and the peak heap per pixel of the whole run. Each size is run as a monochrome sensor and as a colour one (an
// RGGB mosaic, the colour decided by the finder from the flats), both with 6 dust shadows on the flats, which must give
// no entry and all be reported.
//
// Then the dust table (bench/FinderDustTable.cpp).
//
// With --exposure it measures an exposure series instead, on the default
// camera: darks at 100 ms and 1 s (16 each) and flats, used at 4 s, on a
// sensor whose spread at short exposures is its offsets' and whose dark
// current has a long tail. It prints the hot pixels of the use found by
// today's judgement of the 1 s darks and by the series, the ordinary
// pixels made entries, the longest exposure covered against the sensor's
// own figure, the time against reading the frames, and the peak heap.
//
// With --verify it measures verify beside find instead: for the default
// camera and 20 megapixels, monochrome and colour (RGGB) with dust, find on
// raw frames, then verify on frames the simulated camera corrects with the
// table found (and on the raw frames again, where every defect is inside an
// entry): the time and peak heap of each, medians of three runs, and
// verify's verdict.
//
//   finder_bench [--small] [--strength K] [--verbose] [--folder DIR] [--dust] [--dust20] [--exposure] [--verify]
//     --small     the default camera only
//     --verify    verify against find only
//     --dust      the dust table only
//     --dust20    only the dust kinds with defects and a faint column at 20 megapixels
//     --exposure  the exposure series only
//     --strength  one run, at K noise units, instead of all strengths
//     --verbose   list the planted defects missed and the false entries
//     --folder    where the frames are written (default: the system's temp folder)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/FinderDustTable.h"
#include "defects/DefectListParser.h"
#include "finder/FindRun.h"
#include "finder/RunAnalysis.h"
#include "finder/VerifyRun.h"
#include "finder/frames/FrameFile.h"
#include "finder/outputs/DefectMap.h"
#include "finder/outputs/FindReport.h"
#include "finder/plan/PlanTable.h"
#include "finder/series/ExposureCurve.h"
#include "finder/tests/HeapPeak.h"
#include "finder/tests/SensorTruth.h"
#include "sim/camsim/SensorFrames.h"
#include "sim/model/SimCorrection.h"
#include "sim/model/SimSensor.h"

namespace {

constexpr std::uint32_t FRAMES = 16;
const double STRENGTHS[] = {3, 5, 8, 12, 20, 50};
constexpr double GOAL_STRENGTH = 8;

using Clock = std::chrono::steady_clock;
constexpr int REPORT_PAIRS = 3;  // runs without and with --report, in turn

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The frames of one run on disk; removed when it ends.
class FrameFolder {
 public:
  explicit FrameFolder(std::filesystem::path path) : path_(std::move(path)) {}
  ~FrameFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::vector<std::string> Frames(bool flat) const {
    std::vector<std::string> paths;
    for (std::uint32_t i = 1; i <= FRAMES; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s-%03u.pgm", flat ? "flat" : "dark", static_cast<unsigned>(i));
      paths.push_back((path_ / name).string());
    }
    return paths;
  }

 private:
  std::filesystem::path path_;
};

// The floor: read every frame through the command's reader and average each
// stack with a plain loop.
double AverageFloor(const FrameFolder& folder, std::uint32_t width, std::uint32_t height) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  const auto start = Clock::now();
  double check = 0;
  for (bool flat : {false, true}) {
    std::vector<std::uint32_t> sum(count, 0);
    std::vector<std::uint16_t> row(width);
    for (const std::string& path : folder.Frames(flat)) {
      std::string error;
      auto reader = OpenFrameFile(path, nullptr, error);
      if (!reader) {
        std::printf("  floor: %s: %s\n", path.c_str(), error.c_str());
        return 0;
      }
      for (std::uint32_t y = 0; y < height; ++y) {
        reader->ReadRow(row.data());
        std::uint32_t* s = sum.data() + static_cast<std::size_t>(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) s[x] += row[x];
      }
    }
    std::vector<float> mean(count);
    for (std::size_t i = 0; i < count; ++i) mean[i] = static_cast<float>(sum[i]) / FRAMES;
    check += mean[count / 2];
  }
  const double seconds = Seconds(start);
  if (check < 0) std::printf("  (floor checksum %.1f)\n", check);  // keeps the loop from being dropped
  return seconds;
}

// The analysis alone: the same files are read, but only the analysis's
// calls are timed.
// The report drawn from the analysis's result alone, REPORT_PAIRS times:
// the median's seconds, and the page's size.
struct ReportDrawing {
  double seconds = 0;
  std::size_t bytes = 0;
};

ReportDrawing DrawReportAlone(const FrameFolder& folder, const AnalysisReport& report) {
  FindRequest request;
  request.darkPaths = folder.Frames(false);
  request.flatPaths = folder.Frames(true);
  FindResult result{report, PlanTable(report.finds, DefectTable(), std::nullopt), "", std::nullopt};
  std::vector<double> times;
  ReportDrawing drawing;
  for (int i = 0; i < REPORT_PAIRS; ++i) {
    const auto start = Clock::now();
    drawing.bytes = WriteFindReport(result, DrawDefectMap(result), {&request, "now"}).size();
    times.push_back(Seconds(start));
  }
  drawing.seconds = Median(times);
  return drawing;
}

double AnalysisAlone(const FrameFolder& folder, std::uint32_t width, std::uint32_t height, ReportDrawing& drawing) {
  RunAnalysis analysis(width, height, 65535, DEFAULT_FIND_SIGMA);
  std::vector<std::uint16_t> row(width);
  double seconds = 0;
  std::string error;
  for (bool flat : {false, true}) {
    for (const std::string& path : folder.Frames(flat)) {
      auto reader = OpenFrameFile(path, nullptr, error);
      if (!reader) return 0;
      for (std::uint32_t y = 0; y < height; ++y) {
        reader->ReadRow(row.data());
        const auto start = Clock::now();
        if (flat)
          analysis.AddFlatRow(y, row.data());
        else
          analysis.AddDarkRow(y, row.data());
        seconds += Seconds(start);
      }
      const auto start = Clock::now();
      if (flat)
        analysis.EndFlatFrame();
      else
        analysis.EndDarkFrame();
      seconds += Seconds(start);
    }
    const auto start = Clock::now();
    if (!(flat ? analysis.Finish(error) : analysis.FinishDark(error)))
      std::printf("  analysis failed: %s\n", error.c_str());
    seconds += Seconds(start);
  }
  drawing = DrawReportAlone(folder, analysis.Report());
  return seconds;
}

DefectTable ParseTable(const std::string& text, std::uint32_t width, std::uint32_t height) {
  DefectTable table;
  DefectListParser parser({static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 0xFFFFFFFFu}, table);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    parser.ParseLine(line);
  }
  return table;
}

bool Touch(const DefectEntry& a, const DefectEntry& b, int margin) {
  return a.x <= b.x + b.width + margin && b.x <= a.x + a.width + margin && a.y <= b.y + b.height + margin &&
         b.y <= a.y + a.height + margin;
}

// Counts over one or more runs.
struct Tally {
  int planted = 0, found = 0;                           // planted defects, found exactly
  int entries = 0, exact = 0, nearPlanted = 0;          // entries; exactly planted; wrong but touching a planted one
  std::map<SimDefectKind, std::pair<int, int>> byKind;  // found, planted
  void Add(const Tally& t) {
    planted += t.planted, found += t.found, entries += t.entries, exact += t.exact, nearPlanted += t.nearPlanted;
    for (const auto& [kind, fp] : t.byKind) byKind[kind].first += fp.first, byKind[kind].second += fp.second;
  }
  double Recall() const { return planted ? 100.0 * found / planted : 100.0; }
  double Precision() const { return entries ? 100.0 * exact / entries : 100.0; }
};

// Stuck pixels have no strength (one value in every frame): tallied apart.
void Score(const SimSensor& sensor, const DefectTable& found, bool verbose, Tally& strong, Tally& stuck) {
  for (const SimPlantedDefect& p : sensor.Planted()) {
    bool hit = false;
    for (const auto& keyed : found) hit = hit || keyed.second == p.entry;
    Tally& t = p.kind == SimDefectKind::Stuck ? stuck : strong;
    ++t.planted;
    t.found += hit;
    ++t.byKind[p.kind].second;
    t.byKind[p.kind].first += hit;
    if (!hit && verbose) {
      std::printf("    missed %s %d, %d, %d, %d (%.1f units); entries near:", SimDefectKindName(p.kind), p.entry.x,
                  p.entry.y, p.entry.width, p.entry.height, p.strength);
      for (const auto& keyed : found) {
        const DefectEntry& e = keyed.second;
        if (Touch(e, p.entry, 3)) std::printf(" [%d, %d, %d, %d]", e.x, e.y, e.width, e.height);
      }
      std::printf("\n");
    }
  }
  for (const auto& keyed : found) {
    const DefectEntry& e = keyed.second;
    bool exact = false, near = false;
    for (const SimPlantedDefect& p : sensor.Planted()) {
      exact = exact || p.entry == e;
      near = near || Touch(p.entry, e, 0);
    }
    ++strong.entries;
    strong.exact += exact;
    strong.nearPlanted += !exact && near;
    if (!exact && verbose) {
      std::printf("    false entry %d, %d, %d, %d (%s)\n", e.x, e.y, e.width, e.height,
                  near ? "touching a planted defect" : "no planted defect there");
    }
  }
}

struct Timing {
  double generation = 0, whole = 0, floor = 0, alone = 0, peakPerPixel = 0;
};

constexpr std::uint32_t DUST_SHADOWS = 6;

// The shadows the summary lists.
int ShadowsReported(const std::string& summary) {
  const std::size_t at = summary.find("\ndust: ");
  return at == std::string::npos ? 0 : std::atoi(summary.c_str() + at + 7);
}

// What --report adds: runs without and with it in turn, REPORT_PAIRS times,
// timed in processor seconds (what other programs on the machine take does
// not count), compared by their medians.
void ReportCost(FindRequest request, const std::filesystem::path& page) {
  std::vector<double> without, with;
  for (int pair = 0; pair < REPORT_PAIRS; ++pair) {
    for (const bool report : {false, true}) {
      request.reportPath = report ? page.string() : "";
      std::ostringstream out, err;
      const std::clock_t start = std::clock();
      const int status = RunFind(request, OpenFrameFile, out, err);
      const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
      if (status != 0) {
        std::printf("  with --report: failed (%d): %s", status, err.str().c_str());
        return;
      }
      (report ? with : without).push_back(seconds);
    }
  }
  std::error_code sizeFault;
  const auto pageBytes = std::filesystem::file_size(page, sizeFault);
  const double a = Median(with), b = Median(without);
  std::printf(
      "  with --report: %.2f s of processor against %.2f s without (%+.1f %%, medians of %d); the page %.0f KB\n", a, b,
      100.0 * (a / b - 1.0), REPORT_PAIRS, sizeFault ? 0.0 : static_cast<double>(pageBytes) / 1024.0);
}

// The simulated sensor, or false after printing why it was refused.
bool BuildSensor(const SimSensorSettings& settings, std::uint32_t width, std::uint32_t height, SimSensor& sensor) {
  std::string error;
  if (sensor.Build(settings, width, height, error)) return true;
  std::printf("  sensor refused: %s\n", error.c_str());
  return false;
}

bool Run(std::uint32_t width, std::uint32_t height, double strength, ColourFilter filter,
         const std::filesystem::path& base, bool verbose, Tally& strong, Tally& stuck, Timing& timing,
         int& shadowsReported) {
  SimSensorSettings settings;  // the default camera's sensor, but for the strength, colour and dust
  settings.seed = 2026 + static_cast<std::uint64_t>(strength);
  settings.strengthLow = strength;
  settings.strengthHigh = strength;
  settings.filter = filter;
  settings.dust = DUST_SHADOWS;
  SimSensor sensor;
  std::string error;
  if (!BuildSensor(settings, width, height, sensor)) return false;

  const FrameFolder folder(base / ("norrith-finder-bench-" + std::to_string(width) + "-" +
                                   std::to_string(static_cast<int>(strength)) + "-" + ColourFilterName(filter)));
  auto start = Clock::now();
  if (!WriteSensorFrames(sensor, FRAMES, FRAMES, folder.Path().string(), error)) {
    std::printf("  frames not written: %s\n", error.c_str());
    return false;
  }
  timing.generation = Seconds(start);

  timing.floor = AverageFloor(folder, width, height);

  FindRequest request;
  request.darkPaths = folder.Frames(false);
  request.flatPaths = folder.Frames(true);
  std::ostringstream out, err;
  const HeapPeakMeter heap;
  start = Clock::now();
  const int status = RunFind(request, OpenFrameFile, out, err);
  timing.whole = Seconds(start);
  timing.peakPerPixel = static_cast<double>(heap.Bytes()) / (static_cast<double>(width) * height);
  if (status != 0) {
    std::printf("  find failed (%d): %s", status, err.str().c_str());
    return false;
  }

  ReportCost(request, folder.Path() / "report.html");

  ReportDrawing drawing;
  timing.alone = AnalysisAlone(folder, width, height, drawing);
  std::printf("  the report drawn alone from the analysis: %.1f ms (%.2f %% of the whole run), %.0f KB\n",
              1000.0 * drawing.seconds, 100.0 * drawing.seconds / timing.whole,
              static_cast<double>(drawing.bytes) / 1024.0);

  Tally runStrong, runStuck;
  Score(sensor, ParseTable(out.str(), width, height), verbose, runStrong, runStuck);
  shadowsReported = ShadowsReported(err.str());
  std::printf(
      "  %-5s %4.0fx  %7d  %5d  %6.1f %%  %7d  %5d  %8d  %6.1f %%  %3d/%-3u %6.2f  %6.2f  %6.2f  %5.2fx  %5.2f\n",
      filter == ColourFilter::None ? "mono" : ColourFilterName(filter), strength, runStrong.planted, runStrong.found,
      runStrong.Recall(), runStrong.entries, runStrong.entries - runStrong.exact, runStrong.nearPlanted,
      runStrong.Precision(), shadowsReported, DUST_SHADOWS, timing.floor, timing.whole, timing.alone,
      timing.whole / timing.floor, timing.peakPerPixel);
  std::printf("          by kind (found/planted):");
  for (const auto& [kind, fp] : runStrong.byKind)
    std::printf(" %s %d/%d", SimDefectKindName(kind), fp.first, fp.second);
  std::printf("; stuck %d/%d\n", runStuck.found, runStuck.planted);
  if (verbose) std::printf("%s", err.str().c_str());
  strong.Add(runStrong);
  stuck.Add(runStuck);
  return true;
}

void Measure(const char* name, std::uint32_t width, std::uint32_t height, const std::filesystem::path& base,
             const std::vector<double>& strengths, bool verbose) {
  const std::uintmax_t frameBytes = (static_cast<std::uintmax_t>(width) * height * 2 + 64) * FRAMES * 2;
  std::error_code ec;
  const auto space = std::filesystem::space(base, ec);
  if (ec || space.available < frameBytes + (frameBytes >> 2)) {
    std::printf("%s: not enough room in %s for %.2f GB of frames\n", name, base.string().c_str(), frameBytes / 1e9);
    return;
  }
  SimSensor probe;
  std::string error;
  probe.Build(SimSensorSettings{}, width, height, error);
  std::printf("%s: %u x %u, %u dark + %u flat 16-bit PGM frames (%.2f GB a run)\n", name, width, height, FRAMES, FRAMES,
              frameBytes / 1e9);
  std::printf("  units (DN): dark %.1f, flat %.1f, noise %.1f; light at the centre %.0f\n", probe.DarkUnit(),
              probe.FlatUnit(), probe.NoiseUnit(), probe.CentreSignal());
  std::printf(
      "  sensor strength planted  found  recall   entries  false  near one  precis.  dust    floor s whole s  "
      "alone s  whole/floor  B/px\n");
  const ColourFilter filters[] = {ColourFilter::None, ColourFilter::RGGB};
  Tally all[2], goal[2], stuck[2];
  int shadows[2] = {}, runs[2] = {};
  double worstRatio = 0, worstBytes = 0, generation = 0;
  for (double strength : strengths) {
    // The colour run printed beside the monochrome one.
    for (int c = 0; c < 2; ++c) {
      Tally strong;
      Timing timing;
      int reported = 0;
      if (!Run(width, height, strength, filters[c], base, verbose, strong, stuck[c], timing, reported)) continue;
      all[c].Add(strong);
      if (strength >= GOAL_STRENGTH) goal[c].Add(strong);
      shadows[c] += reported;
      ++runs[c];
      worstRatio = std::max(worstRatio, timing.whole / timing.floor);
      worstBytes = std::max(worstBytes, timing.peakPerPixel);
      generation += timing.generation;
    }
  }
  for (int c = 0; c < 2; ++c) {
    const char* sensorName = c == 0 ? "monochrome" : "colour (RGGB)";
    std::printf("  %s, all strengths: recall %.1f %%, precision %.2f %% (%d of %d entries false)\n", sensorName,
                all[c].Recall(), all[c].Precision(), all[c].entries - all[c].exact, all[c].entries);
    std::printf("  %s, at %.0fx or more: recall %.1f %%, precision %.2f %% (%d of %d entries false)\n", sensorName,
                GOAL_STRENGTH, goal[c].Recall(), goal[c].Precision(), goal[c].entries - goal[c].exact, goal[c].entries);
    std::printf("  %s: stuck pixels %d of %d found; dust shadows %d of %u reported\n", sensorName, stuck[c].found,
                stuck[c].planted, shadows[c], runs[c] * DUST_SHADOWS);
  }
  std::printf("  worst whole run %.2fx the floor, worst peak heap %.2f bytes a pixel; frames written in %.0f s\n\n",
              worstRatio, worstBytes, generation);
}

// One command's cost: its time and its peak heap, medians of VERIFY_RUNS.
struct CommandCost {
  std::vector<double> seconds, bytesPerPixel;
  int status = -1;
  std::string out;
  double Seconds() const { return Median(seconds); }
  double BytesPerPixel() const { return Median(bytesPerPixel); }
};

constexpr int VERIFY_RUNS = 3;

// One more run of the command into its cost.
using CommandRun = std::function<int(std::ostream& out, std::ostream& err)>;
void MeasureOnce(std::uint32_t width, std::uint32_t height, const CommandRun& command, CommandCost& cost) {
  std::ostringstream out, err;
  const HeapPeakMeter heap;
  const auto start = Clock::now();
  cost.status = command(out, err);
  cost.seconds.push_back(Seconds(start));
  cost.bytesPerPixel.push_back(static_cast<double>(heap.Bytes()) / (static_cast<double>(width) * height));
  cost.out = out.str();
}

// The verdict, the last line of verify's listing.
std::string Verdict(const std::string& listing) {
  const std::size_t end = listing.find_last_not_of("\r\n");
  const std::size_t start = listing.find_last_of('\n', end);
  return listing.substr(start == std::string::npos ? 0 : start + 1,
                        end + 1 - (start == std::string::npos ? 0 : start + 1));
}

void MeasureVerify(const char* name, std::uint32_t width, std::uint32_t height, const std::filesystem::path& base) {
  std::printf("%s: %u x %u, %u dark + %u flat frames, %u dust shadows; times and peak heap are medians of %d runs\n",
              name, width, height, FRAMES, FRAMES, DUST_SHADOWS, VERIFY_RUNS);
  std::printf("  sensor   table  find s  B/px   verify s  B/px   verify/find  on raw frames s  verdict (corrected)\n");
  for (const ColourFilter filter : {ColourFilter::None, ColourFilter::RGGB}) {
    SimSensorSettings settings;  // the default camera's sensor, in colour or not, with dust
    settings.filter = filter;
    settings.dust = DUST_SHADOWS;
    SimSensor sensor;
    std::string error;
    if (!BuildSensor(settings, width, height, sensor)) return;
    const std::string tag = std::to_string(width) + "-" + ColourFilterName(filter);
    const FrameFolder raw(base / ("norrith-verify-bench-raw-" + tag));
    const FrameFolder corrected(base / ("norrith-verify-bench-corrected-" + tag));
    if (!WriteSensorFrames(sensor, FRAMES, FRAMES, raw.Path().string(), error)) {
      std::printf("  frames not written: %s\n", error.c_str());
      return;
    }
    FindRequest request;
    request.darkPaths = raw.Frames(false);
    request.flatPaths = raw.Frames(true);
    DefectTable table;
    const CommandRun find = [&](std::ostream& out, std::ostream& err) {
      return RunFind(request, OpenFrameFile, out, err, &table);
    };
    CommandCost found;
    MeasureOnce(width, height, find, found);
    if (found.status != 0) {
      std::printf("  find failed (%d)\n", found.status);
      return;
    }
    // The camera holds the table found and corrects its frames with it.
    std::vector<DefectRecord> records;
    for (const auto& [key, e] : table)
      records.push_back({static_cast<std::uint16_t>(e.x), static_cast<std::uint16_t>(e.y),
                         static_cast<std::uint16_t>(e.width), static_cast<std::uint16_t>(e.height)});
    const SimCorrection correction(records, width, height, filter);
    if (!WriteSensorFrames(sensor, FRAMES, FRAMES, corrected.Path().string(), error, SIM_REFERENCE_EXPOSURE,
                           {false, SIM_REFERENCE_EXPOSURE, &correction})) {
      std::printf("  frames not written: %s\n", error.c_str());
      return;
    }
    VerifyRequest onCorrected{request, table, "the table found", false}, onRaw = onCorrected;
    onCorrected.find.darkPaths = corrected.Frames(false);
    onCorrected.find.flatPaths = corrected.Frames(true);
    // In turn, so that the load of the machine falls on each alike.
    CommandCost checked, checkedRaw;
    for (int run = 0; run < VERIFY_RUNS; ++run) {
      if (run > 0) MeasureOnce(width, height, find, found);
      MeasureOnce(
          width, height,
          [&](std::ostream& out, std::ostream& err) { return RunVerify(onCorrected, OpenFrameFile, out, err); },
          checked);
      MeasureOnce(
          width, height,
          [&](std::ostream& out, std::ostream& err) { return RunVerify(onRaw, OpenFrameFile, out, err); }, checkedRaw);
    }
    std::printf("  %-6s  %6zu  %6.2f  %5.2f  %8.2f  %5.2f  %10.2fx  %15.2f  %s\n",
                filter == ColourFilter::None ? "mono" : ColourFilterName(filter), table.Count(), found.Seconds(),
                found.BytesPerPixel(), checked.Seconds(), checked.BytesPerPixel(), checked.Seconds() / found.Seconds(),
                checkedRaw.Seconds(), Verdict(checked.out).c_str());
    std::printf("          on raw frames: %s\n", Verdict(checkedRaw.out).substr(0, 90).c_str());
  }
  std::printf("\n");
}

}  // namespace

std::vector<std::string> Paths(const std::filesystem::path& folder, const char* kind, std::uint32_t count) {
  std::vector<std::string> paths;
  for (std::uint32_t i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%03u.pgm", kind, static_cast<unsigned>(i));
    paths.push_back((folder / name).string());
  }
  return paths;
}

void MeasureExposureSeries(const std::filesystem::path& base) {
  constexpr std::uint32_t W = 2048, H = 1536, CAPACITY = 1024;
  SimSensorSettings settings;
  settings.dsnu = 30;
  settings.dark = 5;
  settings.darkSpreadPercent = 5;
  settings.hotTail = 1500;
  SimSensor sensor;
  std::string error;
  if (!sensor.Build(settings, W, H, error)) {
    std::printf("exposure series: %s\n", error.c_str());
    return;
  }
  const FrameFolder shortFolder(base / "norrith-bench-100ms"), longFolder(base / "norrith-bench-1s");
  sensor.SetExposure(0.1);
  if (!WriteSensorFrames(sensor, FRAMES, 0, shortFolder.Path().string(), error)) std::printf("%s\n", error.c_str());
  sensor.SetExposure(1.0);
  if (!WriteSensorFrames(sensor, FRAMES, FRAMES, longFolder.Path().string(), error)) std::printf("%s\n", error.c_str());
  const std::vector<std::string> shortDarks = Paths(shortFolder.Path(), "dark", FRAMES);
  const std::vector<std::string> longDarks = Paths(longFolder.Path(), "dark", FRAMES);
  const std::vector<std::string> flats = Paths(longFolder.Path(), "flat", FRAMES);

  // Without a budget, so that every find counts; the budget only for the longest exposure covered.
  const auto run = [&](FindRequest request, double& seconds, std::size_t& peak, std::string& summary) {
    request.flatPaths = flats;
    request.availableMemory = nullptr;
    std::ostringstream out, err;
    DefectTable table;
    const HeapPeakMeter heap;
    const auto start = Clock::now();
    const int status = RunFind(request, &OpenFrameFile, out, err, &table);
    seconds = Seconds(start);
    peak = heap.Bytes();
    summary = err.str();
    if (status != FIND_OK) std::printf("  find failed (%d): %s\n", status, summary.c_str());
    return table;
  };
  FindRequest today;
  today.darkPaths = longDarks;
  FindRequest series;
  series.darkGroups = {{0.1, shortDarks}, {1.0, longDarks}};
  series.use.exposure = 4.0;
  double todaySeconds = 0, seriesSeconds = 0;
  std::size_t todayPeak = 0, seriesPeak = 0;
  std::string todaySummary, seriesSummary;
  const DefectTable measured = run(today, todaySeconds, todayPeak, todaySummary);
  const DefectTable predicted = run(series, seriesSeconds, seriesPeak, seriesSummary);
  series.limits = DefectLimits{static_cast<std::int32_t>(W), static_cast<std::int32_t>(H),
                               static_cast<std::uint32_t>(CapacityUnits(CAPACITY))};
  double budgetSeconds = 0;
  std::size_t budgetPeak = 0;
  std::string budgetSummary;
  run(series, budgetSeconds, budgetPeak, budgetSummary);

  // Truth from the model: the tail pixels 15 spreads hot at 4 s, and of them those under 5 at 1 s.
  const double at4 = sensor.OrdinarySpreadAt(4.0, FRAMES), at1 = sensor.OrdinarySpreadAt(1.0, FRAMES);
  const auto has = [](const DefectTable& table, const SimDarkCurrentPixel& p) {
    for (const auto& keyed : table)
      if (keyed.second.x == static_cast<std::int32_t>(p.x) && keyed.second.y == static_cast<std::int32_t>(p.y))
        return true;
    return false;
  };
  int hot = 0, hidden = 0, hotToday = 0, hotSeries = 0, hiddenToday = 0, hiddenSeries = 0;
  for (const SimDarkCurrentPixel& p : sensor.Tail()) {
    if (sensor.TailExcessAt(p, 4.0) < 15 * at4) continue;
    const bool isHidden = sensor.TailExcessAt(p, 1.0) < 5 * at1;
    ++hot;
    hidden += isHidden;
    hotToday += has(measured, p);
    hotSeries += has(predicted, p);
    hiddenToday += isHidden && has(measured, p);
    hiddenSeries += isHidden && has(predicted, p);
  }
  const auto ordinary = [&](const DefectTable& table) {
    int count = 0;
    for (const auto& keyed : table) {
      const DefectEntry& e = keyed.second;
      bool known = false;
      for (const SimPlantedDefect& p : sensor.Planted()) known = known || Touch(e, p.entry, 0);
      for (const SimDarkCurrentPixel& t : sensor.Tail())
        known = known || Touch(e, DefectEntry{static_cast<std::int32_t>(t.x), static_cast<std::int32_t>(t.y), 1, 1}, 0);
      count += !known;
    }
    return count;
  };
  int plantedHot = 0, plantedToday = 0, plantedSeries = 0;
  for (const SimPlantedDefect& p : sensor.Planted()) {
    if (p.kind != SimDefectKind::Hot) continue;
    ++plantedHot;
    const SimDarkCurrentPixel at{static_cast<std::uint32_t>(p.entry.x), static_cast<std::uint32_t>(p.entry.y), 0};
    plantedToday += has(measured, at);
    plantedSeries += has(predicted, at);
  }
  const double truth = TruthLongestExposure(sensor, CapacityUnits(CAPACITY), FRAMES);
  const std::size_t at = budgetSummary.find("longest exposure covered: ");
  const std::string figure =
      at == std::string::npos ? "?" : budgetSummary.substr(at + 26, budgetSummary.find('\n', at) - at - 26);
  const double pixels = static_cast<double>(W) * H;
  std::printf("exposure series, default camera (%u x %u), %u darks at 100 ms and at 1 s, %u flats, used at 4 s\n", W, H,
              FRAMES, FRAMES);
  std::printf("  ordinary spread in a 16-frame mean (the model's): %.1f at 1 s, %.1f at 4 s\n", at1, at4);
  std::printf("  | | today (1 s darks) | series (100 ms + 1 s, at 4 s) |\n|---|---|---|\n");
  std::printf("  | tail pixels >= 15 spreads at 4 s found (of %d) | %d | %d |\n", hot, hotToday, hotSeries);
  std::printf("  | of them under 5 spreads at 1 s (of %d) | %d | %d |\n", hidden, hiddenToday, hiddenSeries);
  std::printf("  | planted hot pixels found (of %d) | %d | %d |\n", plantedHot, plantedToday, plantedSeries);
  std::printf("  | ordinary pixels made entries | %d | %d |\n", ordinary(measured), ordinary(predicted));
  std::printf("  | seconds | %.2f | %.2f |\n", todaySeconds, seriesSeconds);
  std::printf("  | peak heap, bytes a pixel | %.1f | %.1f |\n", todayPeak / pixels, seriesPeak / pixels);
  std::printf("  with the budget (the curve measured too): %.2f s, peak heap %.1f bytes a pixel\n", budgetSeconds,
              budgetPeak / pixels);
  std::printf("  longest exposure covered (capacity %u): found %s; the sensor's truth %.3g s\n", CAPACITY,
              figure.c_str(), truth);
  const std::size_t from = budgetSummary.find("exposures: ");
  if (from != std::string::npos) std::printf("%s", budgetSummary.substr(from).c_str());
}

// The exposure curve's cost at 2048 x 1536: its 81 points counted from the
// pixels that can pass a threshold, against every pixel judged at every
// point (the brute force, DarkEntriesAt), on residuals like the series'
// (offsets of spread 30, dark currents of spread 2.5 a second and a tail).
void MeasureExposureCurveCost() {
  constexpr std::uint32_t W = 2048, H = 1536;
  std::mt19937 random(7);
  std::normal_distribution<float> offsetNoise(0.0f, 30.0f), rateNoise(0.0f, 2.5f);
  std::exponential_distribution<float> tail(1.0f / 100.0f);
  std::vector<float> offset(std::size_t{W} * H), rate(offset.size());
  for (std::size_t i = 0; i < offset.size(); ++i) {
    offset[i] = offsetNoise(random);
    rate[i] = rateNoise(random) + (i % 523 == 0 ? tail(random) : 0.0f);
  }
  ExposureReport report;
  report.groups.resize(2);
  report.groups[0].exposure = 0.1;
  report.groups[1].exposure = 1.0;
  const DarkResiduals residuals{&offset, &rate, W, H, 6.0, 2.0, {}};
  auto start = Clock::now();
  MeasureExposureCurve(residuals, report);
  const double curve = Seconds(start);
  start = Clock::now();
  bool same = true;
  // Each brute-force point judges every pixel at every point up to it: every
  // 20th point and the last.
  std::vector<double> upTo;
  for (std::size_t j = 0; j < report.curve.size(); ++j) {
    upTo.push_back(report.curve[j].exposure);
    if (j % 20 == 0 || j + 1 == report.curve.size())
      same = same && DarkEntriesAt(residuals, upTo) == report.curve[j].entries;
  }
  const double brute = Seconds(start);
  std::printf("exposure curve, 2048 x 1536, %zu points: %.3f s; every pixel up to every 20th point: %.3f s; %s\n",
              report.curve.size(), curve, brute, same ? "the same counts" : "COUNTS DIFFER");
}

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows when printed to a file
  bool small = false, verbose = false, dustOnly = false, dust20 = false;
  std::vector<double> strengths(std::begin(STRENGTHS), std::end(STRENGTHS));
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--small")
      small = true;
    else if (arg == "--verbose")
      verbose = true;
    else if (arg == "--dust")
      dustOnly = true;
    else if (arg == "--dust20")
      dust20 = true;
    else if (arg == "--folder" && i + 1 < argc)
      base = argv[++i];
    else if (arg == "--strength" && i + 1 < argc)
      strengths = {std::atof(argv[++i])};
    else if (arg == "--verify") {
      MeasureVerify("default camera", 2048, 1536, base);
      if (!small) MeasureVerify("20 megapixels", 5472, 3648, base);
      return 0;
    } else if (arg == "--exposure") {
      MeasureExposureCurveCost();
      MeasureExposureSeries(base);
      return 0;
    } else {
      std::printf(
          "usage: finder_bench [--small] [--strength K] [--verbose] [--folder DIR] [--dust] [--dust20] [--exposure] "
          "[--verify]\n");
      return 1;
    }
  }
  if (dust20) {
    PrintLargeDustRun(verbose);
    return 0;
  }
  if (!dustOnly) {
    Measure("default camera", 2048, 1536, base, strengths, verbose);
    if (!small) Measure("20 megapixels", 5472, 3648, base, strengths, verbose);
  }
  PrintDustTable(verbose);
  return 0;
}
