#include "finder/FindRun.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "defects/DefectListText.h"
#include "defects/DefectTextParser.h"
#include "finder/FrameAdmission.h"
#include "finder/RunAnalysis.h"
#include "finder/frames/FrameListChecks.h"
#include "finder/outputs/FindOutputs.h"
#include "finder/plan/PlanTable.h"
#include "finder/request/FindRequestCheck.h"
#include "finder/result/FindResult.h"
#include "finder/result/LayoutCheck.h"
#include "finder/result/Plausibility.h"
#include "finder/series/ExposureCurve.h"
#include "output/OutputFiles.h"

namespace {

// Parses a table text as the dialog parses its box; "NAME:LINE: MESSAGE" on a refusal.
bool ParseTableText(const std::string& text, const std::string& name, const DefectLimits& limits, DefectTable& table,
                    std::string& error) {
  DefectTextRefusal refusal;
  if (ParseDefectText(text, limits, table, refusal)) return true;
  error = DescribeTextRefusal(name, refusal, limits);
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
  std::uint64_t base = result.plan.keptUnits;
  for (const FoundDefect& f : result.analysis.finds)
    if (!HoldsPredicted(x, f.rect, width)) base += CapacityCost(f.rect.width, f.rect.height);
  CoverBudget(base, result.plan.budget, x);
}

class FindRun {
 public:
  FindRun(const FindRequest& request, const FrameOpener& open, FindProgress* progress)
      : request_(request), open_(open), progress_(progress) {}

  int Run(std::ostream& out, std::ostream& err, DefectTable* table, std::string* implausible);
  // Reads and judges the frames, the first part of Run.
  int Analyse(std::ostream& err, AnalysisReport& report);

 private:
  const FindRequest& request_;
  const FrameOpener& open_;
  FindProgress* progress_;
  std::size_t framesRead_ = 0, framesTotal_ = 0;
  std::vector<DarkGroup> groups_;  // by exposure: two or more make a series
  bool stopped_ = false;
  std::unique_ptr<RunAnalysis> analysis_;
  FrameListChecks listChecks_;
  FrameFormat format_;
  std::string firstPath_;
  DefectLimits limits_{};
  DefectTable keep_;
  std::string keepName_;
  std::string error_;

  // The steps of Run, in order. Each but the first leaves its refusal in error_.
  int CheckRequest(std::ostream& err);
  bool ReadDarkFrames();
  bool ReadFlatFrames();
  bool PlanResult(FindResult& result, std::string& text);
  int Refusal(std::ostream& err) const;

  bool ReadFrame(const std::string& path, bool dark);
  bool Series() const { return groups_.size() >= 2; }
  // The dark frames judged as plain ones: one exposure alone is judged so.
  const std::vector<std::string>& PlainDarkPaths() const {
    return groups_.size() == 1 ? groups_.front().paths : request_.darkPaths;
  }
  // The file a fault of the dark analysis is told against.
  const std::string& LastDarkPath() const { return (Series() ? groups_.back().paths : PlainDarkPaths()).front(); }
  // The first flat frame's file, named in refusals of the flats.
  const std::string& FirstFlatPath() const {
    return request_.flatPaths.empty() ? request_.flatGroups.front().paths.front() : request_.flatPaths.front();
  }
  bool HasFlats() const { return !request_.flatPaths.empty() || !request_.flatGroups.empty(); }
  // Tells the caller's progress which phase the run is in.
  void ShowPhase(FindPhase phase);
  // The frames of every file, a stack's pages each one, for the progress.
  void CountFrames();
  // Asks the caller whether to go on; remembers a stop.
  bool Stopped();
  bool Begin(const std::string& path, const FrameFormat& format);
};

bool FindRun::Begin(const std::string& path, const FrameFormat& format) {
  if (!AdmitFirstFrame(path, format, groups_.size(), request_, error_)) return false;
  if (request_.limits) {
    limits_ = *request_.limits;
  } else {
    limits_ = {static_cast<std::int32_t>(format.width), static_cast<std::int32_t>(format.height),
               std::numeric_limits<std::uint32_t>::max()};
  }

  if (request_.keepText) {
    keepName_ = request_.keepName;
    if (!ParseTableText(*request_.keepText, keepName_, limits_, keep_, error_)) return false;
  }

  format_ = format;
  firstPath_ = path;
  analysis_ = std::make_unique<RunAnalysis>(format.width, format.height, format.maxValue, request_.sigma);
  if (request_.cfa) {
    // Named as the finder's other messages name it, in norrithctl's words.
    analysis_->StateColourFilter(*request_.cfa, CFA_SOURCE);
  } else if (request_.raw && !request_.raw->name.empty()) {
    // A format's name states the layout: Bayer names their pattern, Mono none.
    analysis_->StateColourFilter(request_.raw->filter.value_or(ColourFilter::None),
                                 "the pixel format " + request_.raw->name);
  }
  return true;
}

void FindRun::ShowPhase(FindPhase phase) {
  if (progress_ != nullptr) {
    progress_->Report(phase, framesRead_, framesTotal_);
  }
}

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
  if (!stopped_ && progress_ != nullptr) stopped_ = progress_->StopRequested();
  return stopped_;
}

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
  } else if (!AdmitLaterFrame(path, format, firstPath_, format_, error_)) {
    return false;
  }

  // Each page of a stack is a frame; the reader refuses pages unlike the first.
  std::vector<std::uint16_t> row(format_.width);
  std::uint32_t page = 0;
  do {
    ++page;
    for (std::uint32_t y = 0; y < format_.height; ++y) {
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
    const std::string name = reader->FrameCount() > 1 ? path + ", frame " + std::to_string(page) : path;
    if (!listChecks_.EndFrame(name, dark, format_.maxValue, error_)) return false;
    if (dark) {
      analysis_->EndDarkFrame();
    } else {
      analysis_->EndFlatFrame();
    }
    ++framesRead_;
    ShowPhase(dark ? FindPhase::DarkFrames : FindPhase::FlatFrames);
  } while (reader->NextFrame());
  if (!reader->Error().empty()) {
    error_ = path + ": " + reader->Error();
    return false;
  }
  return true;
}

int FindRun::CheckRequest(std::ostream& err) {
  // The command line is checked before; a caller of its own is held to the same.
  if (!CheckFindRequest(request_, error_)) {
    err << error_ << "\n";
    return FIND_WRONG_USAGE;
  }
  groups_ = DarkGroupsByExposure(request_);
  return FIND_OK;
}

int FindRun::Refusal(std::ostream& err) const {
  if (stopped_) return FIND_CANCELLED;
  err << error_ << "\n";
  return FIND_REFUSED_INPUT;
}

bool FindRun::ReadDarkFrames() {
  ShowPhase(FindPhase::DarkFrames);
  for (const std::string& path : PlainDarkPaths()) {
    if (!ReadFrame(path, true)) return false;
  }
  if (!listChecks_.CheckLevels(true, error_)) return false;
  // The longest exposure first: its stack is the one held whole, so the
  // shorter ones after it keep no more than their means.
  for (std::size_t k = 0; Series() && k < groups_.size(); ++k) {
    const std::size_t g = k == 0 ? groups_.size() - 1 : k - 1;
    listChecks_.StartDarkGroup();
    for (const std::string& path : groups_[g].paths) {
      if (!ReadFrame(path, true)) return false;
    }
    if (!listChecks_.CheckLevels(true, error_)) return false;
    if (k == 0) analysis_->StateExposureSeries(request_.use, request_.limits || !request_.reportPath.empty());
    if (!analysis_->EndDarkGroup(groups_[g].exposure, error_)) {
      error_ = groups_[g].paths.front() + ": " + error_;
      return false;
    }
  }
  ShowPhase(FindPhase::Analysis);
  if (Stopped()) return false;
  if (!analysis_->FinishDark(error_)) {
    error_ = LastDarkPath() + ": " + error_;
    return false;
  }
  return true;
}

bool FindRun::ReadFlatFrames() {
  if (HasFlats()) ShowPhase(FindPhase::FlatFrames);
  for (const std::string& path : request_.flatPaths) {
    if (!ReadFrame(path, false)) return false;
  }
  for (const FlatGroup& g : request_.flatGroups) {
    analysis_->StartFlatGroup(g.fNumber);
    for (const std::string& path : g.paths) {
      if (!ReadFrame(path, false)) return false;
    }
    analysis_->EndFlatGroup();
  }
  if (!listChecks_.CheckLevels(false, error_)) return false;
  ShowPhase(FindPhase::Analysis);
  if (Stopped()) return false;
  if (!analysis_->Finish(error_)) {
    error_ = (HasFlats() ? FirstFlatPath() : LastDarkPath()) + ": " + error_;
    return false;
  }
  // Frames judged under a layout they contradict give a confident wrong table.
  if (const LayoutVerdict layout = CheckStatedLayout(analysis_->Report()); !layout.refusal.empty()) {
    error_ = FirstFlatPath() + ": " + layout.refusal;
    return false;
  }
  return true;
}

bool FindRun::PlanResult(FindResult& result, std::string& text) {
  ShowPhase(FindPhase::Table);
  if (Stopped()) return false;
  std::optional<std::uint64_t> budget;
  if (request_.limits) budget = request_.limits->capacityUnits;
  result.plan = PlanTable(result.analysis.finds, keep_, budget);
  result.keepName = keepName_;
  if (result.analysis.exposure) JudgePrediction(result);

  // The table as Read would list it, and checked as Overwrite would check it.
  text = FormatDefectList(result.plan.table);
  DefectTable checked;
  return ParseTableText(text, "the table found", limits_, checked, error_);
}

int FindRun::Analyse(std::ostream& err, AnalysisReport& report) {
  if (const int status = CheckRequest(err); status != FIND_OK) return status;
  if (progress_ != nullptr) CountFrames();
  if (!ReadDarkFrames() || !ReadFlatFrames()) return Refusal(err);
  report = analysis_->Report();
  return FIND_OK;
}

int FindRun::Run(std::ostream& out, std::ostream& err, DefectTable* table, std::string* implausible) {
  FindResult result;
  if (const int status = Analyse(err, result.analysis); status != FIND_OK) return status;
  std::string text;
  if (!PlanResult(result, text)) return Refusal(err);
  if (!WriteFindOutputs(result, request_, {request_.outputPath, text}, out, err)) return FIND_OUTPUT_FAILED;
  if (table != nullptr) *table = result.plan.table;
  if (implausible != nullptr) *implausible = ImplausibleFindsText(result);
  return FIND_OK;
}

}  // namespace

int RunFind(const FindRequest& request, const FrameOpener& open, std::ostream& out, std::ostream& err,
            DefectTable* table, FindProgress* progress, std::string* implausible) {
  FindRun run(request, open, progress);
  return run.Run(out, err, table, implausible);
}

int AnalyseFrames(const FindRequest& request, const FrameOpener& open, std::ostream& err, AnalysisReport& report,
                  FindProgress* progress) {
  FindRun run(request, open, progress);
  return run.Analyse(err, report);
}
