#include "app/FindWorker.h"

#include <sstream>

#include "defects/DefectListText.h"
#include "defects/DefectTable.h"
#include "finder/frames/FrameFile.h"
#include "finder/outputs/ExposureSummary.h"

namespace {

// The frame opener of the dialog, which has no console options: a file of no
// known format is told in the dialog's words.
std::unique_ptr<FrameReader> OpenDialogFrame(const std::string& path, const RawFrameLayout* raw, std::string& error) {
  std::unique_ptr<FrameReader> reader = OpenFrameFile(path, raw, error);
  const std::string hint = RAW_DUMP_HINT;
  if (!reader && error.size() >= hint.size() && error.compare(error.size() - hint.size(), hint.size(), hint) == 0) {
    error.replace(error.size() - hint.size(), hint.size(),
                  ". The find dialog reads frame files with a header; save raw dumps as PGM or TIFF first");
  }
  return reader;
}

// The run's messages in the dialog's words: where the console names its
// options for a budget, the dialog names the camera it takes one from.
std::string DialogWords(std::string messages) {
  const std::string hint = NO_BUDGET_HINT;
  for (std::size_t at = messages.find(hint); at != std::string::npos; at = messages.find(hint, at)) {
    messages.replace(at, hint.size(), " (a usable camera's limits)");
  }
  return messages;
}

}  // namespace

FindWorker::~FindWorker() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

bool FindWorker::Start(HWND notify, FindRequest request, TableRead readKept) {
  if (thread_.joinable()) return false;
  notify_ = notify;
  stop_ = false;
  phase_ = static_cast<int>(FindPhase::DarkFrames);
  framesRead_ = 0;
  framesTotal_ = 0;  // until the run has counted its frames, a stack's pages each
  outcome_ = FindOutcome{};
  readingKeptTable_ = static_cast<bool>(readKept);
  thread_ = std::thread([this, request = std::move(request), readKept = std::move(readKept)]() mutable {
    if (readKept) {
      ::PostMessageA(notify_, progressMessage_, 0, 0);
      DefectTable kept;
      std::string error;
      const bool read = readKept(kept, error);
      readingKeptTable_ = false;
      if (stop_ || !read) {
        outcome_.status = stop_ ? FIND_CANCELLED : FIND_REFUSED_INPUT;
        outcome_.messages = stop_ ? std::string() : error + "\n";
        ::PostMessageA(notify_, doneMessage_, 0, 0);
        return;
      }
      request.keepText = FormatDefectList(kept);
    }
    std::ostringstream out, err;
    DefectTable table;
    const int status = RunFind(request, &OpenDialogFrame, out, err, &table, this);
    outcome_.status = status;
    outcome_.table = out.str();
    outcome_.messages = DialogWords(err.str());
    ::PostMessageA(notify_, doneMessage_, 0, 0);
  });
  return true;
}

FindOutcome FindWorker::Finish() {
  if (thread_.joinable()) thread_.join();
  return outcome_;
}

FindWorker::Progress FindWorker::CurrentProgress() const {
  return {readingKeptTable_.load(), static_cast<FindPhase>(phase_.load()), framesRead_.load(), framesTotal_.load()};
}

void FindWorker::Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) {
  phase_ = static_cast<int>(phase);
  framesRead_ = framesRead;
  framesTotal_ = framesTotal;
  ::PostMessageA(notify_, progressMessage_, 0, 0);
}
