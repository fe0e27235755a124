/*
 * Turns dark and flat frames into a defect table: it checks the request, streams the frames row by
 * row into an analysis, plans the table from the finds and the kept entries, then writes the
 * table, map and report. Run sets the order, and ReadFrame feeds it one file at a time. The first
 * frame read fixes the size and full scale that later frames must match, and creates the analysis
 * that the later steps use. Dark frames are read and finished before the flats. A refusal or a
 * stop leaves through one path in Run, before any output is written.
 */
#include "finder/FindTool.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>

#include "defects/DefectListText.h"
#include "defects/DefectTextParser.h"
#include "finder/ApertureDust.h"
#include "finder/DefectMap.h"
#include "finder/ExposureCurve.h"
#include "finder/io/ExposureTime.h"
#include "finder/PlanTable.h"
#include "finder/FindReport.h"
#include "finder/FindResult.h"
#include "finder/FindSummary.h"
#include "finder/RunAnalysis.h"
#include "finder/FrameListChecks.h"
#include "finder/LayoutCheck.h"
#include "finder/Plausibility.h"
#include "finder/io/FrameSize.h"
#include "output/OutputFiles.h"
#include "output/UtcTime.h"

namespace {

std::string Size(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Memory in the units a user reads: whole gigabytes from 10 GB, tenths
// below, megabytes under 1 GB; rounded up or down as the caller needs.
std::string MemoryAmount(std::uint64_t bytes, bool roundUp) {
  // Rounding up adds unit - 1 before the division. A need of 1,230,000,000 bytes rounded up is 13
  // tenths, "1.3 GB", while 1,220,000,000 free rounded down is 12 tenths, "1.2 GB", so a refusal
  // does not show the same figure on both sides.
  const auto scaled = [&](std::uint64_t unit) {
    return roundUp ? (bytes + unit - 1) / unit : bytes / unit;
  };
  if (bytes >= 10'000'000'000ull) return std::to_string(scaled(1'000'000'000ull)) + " GB";
  if (bytes >= 1'000'000'000ull) {
    const std::uint64_t tenths = scaled(100'000'000ull);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
  }
  return std::to_string(scaled(1'000'000ull)) + " MB";
}

// Parses a table text as the dialog parses its box; "NAME:LINE: MESSAGE" on a refusal.
bool ParseTableText(const std::string& text, const std::string& name, const DefectLimits& limits, DefectTable& table,
                    std::string& error) {
  DefectTextRefusal refusal;
  if (ParseDefectText(text, limits, table, refusal)) return true;
  error = DescribeTextRefusal(name, refusal, limits);
  return false;
}

// The request's dark groups by exposure, one group for each exposure; a
// one-line error for a group without frames or a use the frames cannot reach.
bool SortDarkGroups(const FindRequest& request, std::vector<DarkGroup>& groups, std::string& error) {
  // Groups with exactly equal exposures are merged, their paths kept in request order: groups at 2
  // s, 1 s and 2 s become two, later sorted to 1 s and 2 s. The result lands in groups, and the
  // request stays untouched.
  for (const DarkGroup& g : request.darkGroups) {
    if (g.paths.empty()) {
      error = "The dark frames at " + FormatExposureTime(g.exposure) + " name no file.";
      return false;
    }
    // Written as a negated range so that a NaN exposure, which fails both comparisons, is refused
    // too.
    if (!(g.exposure >= MIN_EXPOSURE_SECONDS && g.exposure <= MAX_EXPOSURE_SECONDS)) {
      error = "A dark group's exposure is not from 1 us to a day.";
      return false;
    }
    auto same = std::find_if(groups.begin(), groups.end(), [&](const DarkGroup& o) { return o.exposure == g.exposure; });
    if (same == groups.end()) {
      groups.push_back(g);
    } else {
      same->paths.insert(same->paths.end(), g.paths.begin(), g.paths.end());
    }
  }
  if (!groups.empty() && !request.darkPaths.empty()) {
    error = "Dark frames at stated exposures and at an unstated one cannot be mixed.";
    return false;
  }
  // Ascending order is relied on below, where back() is the longest exposure, and in Run, which
  // closes the groups from shortest to longest.
  std::sort(groups.begin(), groups.end(), [](const DarkGroup& a, const DarkGroup& b) { return a.exposure < b.exposure; });
  const double use = request.use.exposure;
  // An exposure of use of zero or less counts as not given. Passing this test with one given also
  // means there are at least two groups, so back() below has an element to return.
  if ((use > 0 || request.use.temperatureGiven) && groups.size() < 2) {
    error = std::string(use > 0 ? "An exposure of use" : "A temperature of use") +
            " needs dark frames at two exposures or more, to tell each pixel's dark current.";
    return false;
  }
  // The factor just above 1 keeps an exposure exactly at the reach from being refused through
  // floating-point rounding.
  if (use > 0 && use > groups.back().exposure * PREDICTION_REACH * (1 + 1e-9)) {
    error = "The exposure of use " + FormatExposureTime(use) + " is beyond " +
            std::to_string(static_cast<int>(PREDICTION_REACH)) + " x the longest exposure given (" +
            FormatExposureTime(groups.back().exposure) + "): the prediction does not reach that far.";
    return false;
  }
  if (request.use.temperatureGiven && !(request.use.doubling > 0)) {
    error = "The doubling figure must be above 0 C.";
    return false;
  }
  return true;
}

// Flat frames by aperture: each group has frames and an f-number, and there
// are two apertures at least to compare.
bool CheckFlatGroups(const FindRequest& request, std::string& error) {
  if (request.flatGroups.empty()) return true;
  for (const FlatGroup& g : request.flatGroups) {
    if (!(g.fNumber >= MIN_F_NUMBER && g.fNumber <= MAX_F_NUMBER)) {
      error = "A flat group's aperture is not from f/0.5 to f/128.";
      return false;
    }
    if (g.paths.empty()) {
      error = "The flat frames at " + FNumberText(g.fNumber) + " name no file.";
      return false;
    }
    if (g.fNumber != request.flatGroups.front().fNumber) return true;
  }
  // Reached when no group differs from the first one's f-number, for example a single group, or
  // two groups both at f/4.
  error = "Flat frames at one aperture (" + FNumberText(request.flatGroups.front().fNumber) +
          ") have nothing to be compared with: give flats at a second aperture, or give them as --flat.";
  return false;
}

// The entries that exist only because of the prediction, and the units the
// curve starts from: the kept entries and the finds no prediction made.
void JudgePrediction(FindResult& result) {
  ExposureReport& x = *result.analysis.exposure;
  const std::uint32_t width = result.analysis.width;
  std::vector<DefectEntry> added;
  for (const FoundDefect& f : result.plan.added) added.push_back(f.rect);
  x.predictionOnlyEntries = CountPredictionOnly(x, added, width);
  // The base starts at the kept units and adds the cost of each find that holds no predicted
  // pixel. With 10 kept units, a find costing 3 without predictions and one costing 5 with them,
  // the base is 13.
  std::uint64_t base = result.plan.keptUnits;
  for (const FoundDefect& f : result.analysis.finds)
    if (!HoldsPredicted(x, f.rect, width)) base += CapacityCost(f.rect.width, f.rect.height);
  CoverBudget(base, result.plan.budget, x);
}

std::string UtcNow() { return FormatUtc(std::time(nullptr), "%Y-%m-%d %H:%M:%S UTC"); }

// State of a single run: the counters, level checks and analysis build up from frame to frame and
// are not reset, so each run needs a new object. The request and opener are held by reference and
// must outlive it.
class FindRun {
 public:
  FindRun(const FindRequest& request, const FrameOpener& open, FindProgress* progress)
      : request_(request), open_(open), progress_(progress) {}

  int Run(std::ostream& out, std::ostream& err, DefectTable* table, std::string* implausible);

 private:
  const FindRequest& request_;
  const FrameOpener& open_;
  FindProgress* progress_;
  // The total is counted only when a progress listener is given, and stays 0 otherwise.
  std::size_t framesRead_ = 0, framesTotal_ = 0;
  std::size_t seriesGroups_ = 0;  // distinct exposures of the dark frames
  // Separates a stop from a fault, since ReadFrame returns false for both.
  bool stopped_ = false;
  // Null until the first frame is admitted; ReadFrame takes null to mean that no frame has been
  // accepted yet.
  std::unique_ptr<RunAnalysis> analysis_;
  FrameListChecks listChecks_;
  FrameFormat format_;
  std::string firstPath_;
  // Set by Begin from the request or from the first frame; both the kept text and the finished
  // table are parsed against it.
  DefectLimits limits_{};
  DefectTable keep_;
  std::string keepName_;
  std::string error_;

  bool ReadFrame(const std::string& path, bool dark);
  // The first flat frame's file, named in refusals of the flats.
  const std::string& FirstFlatPath() const {
    // The plain flats come first because Run reads them before the groups, so this is the first
    // flat file read.
    return request_.flatPaths.empty() ? request_.flatGroups.front().paths.front() : request_.flatPaths.front();
  }
  bool HasFlats() const { return !request_.flatPaths.empty() || !request_.flatGroups.empty(); }
  std::string TablePath() const { return request_.outputPath.empty() ? STANDARD_OUTPUT_PATH : request_.outputPath; }
  void Tell(FindPhase phase);
  // The frames of every file, a stack's pages each one, for the progress.
  void CountFrames();
  // Asks the caller whether to go on; remembers a stop.
  bool Stopped();
  bool Begin(const std::string& path, const FrameFormat& format);
};

// Called by ReadFrame for the first frame alone, before a row is read. The analysis is created
// near the end, once the size, memory, limits and kept text have been accepted, so a refusal here
// costs no large allocation.
bool FindRun::Begin(const std::string& path, const FrameFormat& format) {
  if (format.width < 1 || format.height < 1 || format.maxValue < 1) {
    error_ = path + ": the frame is empty";
    return false;
  }
  if (format.width > kMaxFrameSide || format.height > kMaxFrameSide) {
    error_ = path + ": the frame is " + Size(format.width, format.height) + "; the table describes sensors up to " +
             Size(kMaxFrameSide, kMaxFrameSide);
    return false;
  }
  // Decided from the size alone, before the stacks are made: a frame that
  // claims more than the machine has is refused, not left to the system.
  std::uint64_t need = RunAnalysis::MemoryNeed(format.width, format.height);
  // The extra series memory counts from two distinct exposures on, the same condition under which
  // Run takes its series path; one exposure is handled as plain darks.
  if (seriesGroups_ >= 2) need += RunAnalysis::SeriesMemoryNeed(format.width, format.height, seriesGroups_);
  if (!request_.flatGroups.empty()) need += RunAnalysis::ApertureMemoryNeed(format.width, format.height);
  // Without a callback, or when the callback returns no figure, the memory check is skipped. A
  // need equal to the free amount is accepted.
  const std::optional<std::uint64_t> available =
      request_.availableMemory ? request_.availableMemory() : std::optional<std::uint64_t>();
  if (available && need > *available) {
    error_ = path + ": the frame is " + Size(format.width, format.height) + ": finding its defects needs " +
             MemoryAmount(need, true) + "; " + MemoryAmount(*available, false) + " are free";
    return false;
  }
  if (request_.limits) {
    const DefectLimits& l = *request_.limits;
    // Both sides are compared as signed 64-bit values, so a frame side above the 32-bit signed
    // range cannot wrap into a match.
    if (static_cast<std::int64_t>(format.width) != l.sensorWidth ||
        static_cast<std::int64_t>(format.height) != l.sensorHeight) {
      error_ = path + ": the frame is " + Size(format.width, format.height) + ", but the sensor is " +
               Size(static_cast<std::uint32_t>(l.sensorWidth), static_cast<std::uint32_t>(l.sensorHeight));
      return false;
    }
    limits_ = l;
  } else {
    // Without stated limits the frame itself is taken as the sensor, and the last limit is the
    // largest 32-bit value. This is only for parsing: Run gives the planner no budget in this
    // case.
    limits_ = {static_cast<std::int32_t>(format.width), static_cast<std::int32_t>(format.height),
               std::numeric_limits<std::uint32_t>::max()};
  }

  if (request_.keepText) {
    keepName_ = request_.keepName;
    // Parsed after limits_ is set, because the entries are checked against it. A bad kept line
    // therefore ends the run before any pixel is read, and without kept text keep_ stays empty.
    if (!ParseTableText(*request_.keepText, keepName_, limits_, keep_, error_)) return false;
  }

  format_ = format;
  firstPath_ = path;
  analysis_ = std::make_unique<RunAnalysis>(format.width, format.height, format.maxValue, request_.sigma);
  // An explicitly stated filter wins over the one implied by the raw format. A raw format without
  // a name states nothing.
  if (request_.cfa) {
    analysis_->StateColourFilter(*request_.cfa, "--cfa");
  } else if (request_.raw && !request_.raw->name.empty()) {
    // A format's name states the layout: Bayer names their pattern, Mono none.
    analysis_->StateColourFilter(request_.raw->filter.value_or(ColourFilter::None),
                                 "the pixel format " + request_.raw->name);
  }
  return true;
}

void FindRun::Tell(FindPhase phase) {
  if (progress_ != nullptr) {
    progress_->Report(phase, framesRead_, framesTotal_);
  }
}

// Opens each file once just to ask for its frame count, then closes it; ReadFrame opens it again.
// A stack of 3 pages and one single-frame file give a total of 4.
void FindRun::CountFrames() {
  std::vector<const std::vector<std::string>*> lists{&request_.darkPaths, &request_.flatPaths};
  for (const DarkGroup& g : request_.darkGroups) lists.push_back(&g.paths);
  for (const FlatGroup& g : request_.flatGroups) lists.push_back(&g.paths);
  for (const auto* paths : lists) {
    for (const std::string& path : *paths) {
      std::string fault;
      const std::unique_ptr<FrameReader> reader = open_(path, request_.raw ? &*request_.raw : nullptr, fault);
      // A file that cannot be opened is refused when it is read; here it counts as one.
      framesTotal_ += reader ? reader->FrameCount() : 1;
    }
  }
}

bool FindRun::Stopped() {
  // Once a stop has been seen the caller is not asked again, so a stop cannot be withdrawn halfway
  // through the run.
  if (!stopped_ && progress_ != nullptr) stopped_ = progress_->StopRequested();
  return stopped_;
}

// Reads every page of one file into the dark or the flat side of the analysis. It returns false
// with error_ set on a fault, or with stopped_ set on a stop; Run's refuse tells the two apart.
bool FindRun::ReadFrame(const std::string& path, bool dark) {
  std::string fault;
  const std::unique_ptr<FrameReader> reader = open_(path, request_.raw ? &*request_.raw : nullptr, fault);
  if (!reader) {
    error_ = path + ": " + (fault.empty() ? "cannot be opened" : fault);
    return false;
  }
  const FrameFormat& format = reader->Format();
  if (!analysis_) {
    if (!Begin(path, format)) return false;
  } else if (format.width != format_.width || format.height != format_.height) {
    error_ = path + ": the frame is " + Size(format.width, format.height) + ", but " + firstPath_ + " is " +
             Size(format_.width, format_.height);
    return false;
  } else if (format.maxValue != format_.maxValue) {
    error_ = path + ": full scale " + std::to_string(format.maxValue) + ", but " + firstPath_ + "'s is " +
             std::to_string(format_.maxValue);
    return false;
  }

  // Each page of a stack is a frame; the reader refuses pages unlike the first.
  std::vector<std::uint16_t> row(format_.width);
  std::uint32_t page = 0;
  do {
    ++page;
    for (std::uint32_t y = 0; y < format_.height; ++y) {
      // Asked before each row, so a stop takes effect inside a large frame and not only between
      // files.
      if (Stopped()) return false;
      if (!reader->ReadRow(row.data())) {
        error_ = path + ": " + (reader->Error().empty() ? "cannot be read" : reader->Error());
        return false;
      }
      if (dark) {
        analysis_->AddDarkRow(y, row.data());
      } else {
        analysis_->AddFlatRow(y, row.data());
      }
      listChecks_.AddRow(row.data(), format_.width);
    }
    // Pages count from 1 and are named only for stacks, so the second page of a.tif appears in
    // errors as "a.tif, frame 2".
    const std::string name = reader->FrameCount() > 1 ? path + ", frame " + std::to_string(page) : path;
    // Checked before the analysis closes the frame, so a frame refused here is never completed in
    // the analysis.
    if (!listChecks_.EndFrame(name, dark, format_.maxValue, error_)) return false;
    if (dark) {
      analysis_->EndDarkFrame();
    } else {
      analysis_->EndFlatFrame();
    }
    ++framesRead_;
    Tell(dark ? FindPhase::DarkFrames : FindPhase::FlatFrames);
  } while (reader->NextFrame());
  // NextFrame returns false both at the end of the stack and on a page it refuses; the reader's
  // error text tells which.
  if (!reader->Error().empty()) {
    error_ = path + ": " + reader->Error();
    return false;
  }
  return true;
}

// Usage checks come first and open no file. Then follow the darks, FinishDark, the flats, Finish,
// the plan and the outputs, with stops asked for in between.
int FindRun::Run(std::ostream& out, std::ostream& err, DefectTable* table, std::string* implausible) {
  // The command line is checked before; a caller of its own is held to the same.
  std::vector<DarkGroup> groups;
  if (!SortDarkGroups(request_, groups, error_) || !CheckFlatGroups(request_, error_)) {
    err << error_ << "\n";
    return FIND_WRONG_USAGE;
  }
  const bool series = groups.size() >= 2;
  seriesGroups_ = groups.size();
  if (request_.darkPaths.empty() && groups.empty()) {
    err << "No dark frame is named.\n";
    return FIND_WRONG_USAGE;
  }
  if (!FindSigmaInRange(request_.sigma)) {
    err << "The threshold " << request_.sigma << " is not from " << MIN_FIND_SIGMA << " to " << MAX_FIND_SIGMA
        << " spreads of the noise.\n";
    return FIND_WRONG_USAGE;
  }
  // One stream cannot carry two documents.
  const int onStandardOutput = (TablePath() == STANDARD_OUTPUT_PATH) + (request_.mapPath == STANDARD_OUTPUT_PATH) +
                               (request_.reportPath == STANDARD_OUTPUT_PATH);
  if (onStandardOutput > 1) {
    err << "Only one of the table, the map and the report can go to standard output: give the others a file.\n";
    return FIND_WRONG_USAGE;
  }
  // The shared exit for failures after the usage checks. A stop is tested first and prints
  // nothing, because error_ need not hold a message then.
  auto refuse = [&]() {
    if (stopped_) return static_cast<int>(FIND_CANCELLED);
    err << error_ << "\n";
    return static_cast<int>(FIND_REFUSED_INPUT);
  };
  // Counted before the first report, so that the listener hears the full total from the start.
  if (progress_ != nullptr) CountFrames();
  Tell(FindPhase::DarkFrames);
  // One exposure alone is judged as plain dark frames are.
  const std::vector<std::string>& darkPaths = groups.size() == 1 ? groups.front().paths : request_.darkPaths;
  // In a series this list is empty, since plain darks mixed with groups were refused above, and
  // the loop below reads the frames instead.
  for (const std::string& path : darkPaths) {
    if (!ReadFrame(path, true)) return refuse();
  }
  if (!listChecks_.CheckLevels(true, error_)) return refuse();
  for (std::size_t g = 0; series && g < groups.size(); ++g) {
    listChecks_.StartDarkGroup();
    for (const std::string& path : groups[g].paths) {
      if (!ReadFrame(path, true)) return refuse();
    }
    if (!listChecks_.CheckLevels(true, error_)) return refuse();
    // Stated after the first group is read, because the analysis does not exist before its first
    // frame, and before that group is closed.
    if (g == 0) analysis_->StateExposureSeries(request_.use, request_.limits || !request_.reportPath.empty());
    // The flag marks the last group: with three exposures it is true only for the third, the
    // longest.
    analysis_->EndDarkGroup(groups[g].exposure, g + 1 == groups.size());
  }
  Tell(FindPhase::Analysis);
  if (Stopped()) return refuse();
  // The analysis exists by now: at least one dark path was required, groups without files were
  // refused, and any failed read has already returned.
  if (!analysis_->FinishDark(error_)) {
    // The finished darks are no single file, so the message names the first file of the longest
    // exposure, or of the plain darks.
    error_ = (series ? groups.back().paths : darkPaths).front() + ": " + error_;
    return refuse();
  }
  if (HasFlats()) Tell(FindPhase::FlatFrames);
  for (const std::string& path : request_.flatPaths) {
    if (!ReadFrame(path, false)) return refuse();
  }
  for (const FlatGroup& g : request_.flatGroups) {
    analysis_->StartFlatGroup(g.fNumber);
    for (const std::string& path : g.paths) {
      if (!ReadFrame(path, false)) return refuse();
    }
    analysis_->EndFlatGroup();
  }
  // Plain flats and all aperture groups are checked together, once, after the last of them.
  if (!listChecks_.CheckLevels(false, error_)) return refuse();
  Tell(FindPhase::Analysis);
  if (Stopped()) return refuse();
  if (!analysis_->Finish(error_)) {
    // A failure here is laid to the flats when there are any, otherwise to the darks as above.
    error_ = (HasFlats() ? FirstFlatPath() : (series ? groups.back().paths : darkPaths).front()) + ": " + error_;
    return refuse();
  }

  // Frames judged under a layout they contradict give a confident wrong table.
  if (const LayoutVerdict layout = CheckStatedLayout(analysis_->Report()); !layout.refusal.empty()) {
    error_ = FirstFlatPath() + ": " + layout.refusal;
    return refuse();
  }

  Tell(FindPhase::Table);
  // The last point at which a stop is heeded; from here the run goes on to write its outputs.
  if (Stopped()) return refuse();
  FindResult result;
  result.analysis = analysis_->Report();
  std::optional<std::uint64_t> budget;
  // Left empty when no limits were given, which plans the table without a budget.
  if (request_.limits) budget = request_.limits->capacityUnits;
  result.plan = PlanTable(result.analysis.finds, keep_, budget);
  result.keepName = keepName_;
  // Must follow the planning, because it reads the plan's added entries, kept units and budget.
  if (result.analysis.exposure) JudgePrediction(result);

  // The table as Read would list it, and checked as Overwrite would check it.
  const std::string text = FormatDefectList(result.plan.table);
  DefectTable checked;
  // The parsed copy is discarded. The step is there so that a text that would not parse back is
  // refused before anything is written.
  if (!ParseTableText(text, "the table found", limits_, checked, error_)) return refuse();

  std::vector<OutputFile> files{{TablePath(), text}};
  if (!request_.mapPath.empty()) files.push_back({request_.mapPath, DrawDefectMap(result)});
  if (!request_.reportPath.empty()) {
    files.push_back({request_.reportPath, WriteFindReport(result, {&request_, UtcNow()})});
  }
  // Reported directly and not through refuse, which would return FIND_REFUSED_INPUT for what is an
  // output fault.
  if (!WriteOutputs(files, out, error_)) {
    err << error_ << "\n";
    return FIND_OUTPUT_FAILED;
  }
  // The summary and the caller's results are filled in only after the outputs are written, so a
  // failed run leaves table and implausible as they were.
  err << FormatFindSummary(result);
  if (table != nullptr) *table = result.plan.table;
  if (implausible != nullptr) *implausible = ImplausibleFindsText(result);
  return FIND_OK;
}

}  // namespace

int RunFind(const FindRequest& request, const FrameOpener& open, std::ostream& out, std::ostream& err,
            DefectTable* table, FindProgress* progress, std::string* implausible) {
  // A new FindRun for each call, so no frame, error or stop carries over into the next.
  FindRun run(request, open, progress);
  return run.Run(out, err, table, implausible);
}
