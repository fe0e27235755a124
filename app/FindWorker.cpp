#include "app/FindWorker.h"

#include <exception>
#include <new>
#include <sstream>

#include "defects/DefectListText.h"
#include "defects/DefectTable.h"
#include "finder/frames/FrameFile.h"
#include "finder/outputs/ExposureSummary.h"
#include "finder/result/LayoutCheck.h"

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

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The run's messages in the dialog's words: where the console names its
// options for a budget, the dialog names the camera it takes one from.
std::string DialogWords(std::string messages) {
  ReplaceAll(messages, NO_BUDGET_HINT, " (a usable camera's limits)");
  return messages;
}

// A refusal in the dialog's words: its colour filter is the box's choice. A
// found table's summary keeps the console's words, line for line.
std::string RefusalWords(std::string refusal) {
  ReplaceAll(refusal, STATED_LAYOUT_RETRY, "; choose the sensor's pattern, or Auto to decide from the flats");
  ReplaceAll(refusal, std::string(CFA_SOURCE) + " states", "the colour filter chosen states");
  return refusal;
}

}  // namespace

FindWorker::~FindWorker() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  m_thread.join();
}

bool FindWorker::Start(HWND notify, FindRequest request, TableRead readKept) {
  if (m_thread.joinable()) return false;
  m_notify = notify;
  m_stop = false;
  m_phase = static_cast<int>(FindPhase::DarkFrames);
  m_framesRead = 0;
  m_framesTotal = 0;  // until the run has counted its frames, a stack's pages each
  m_outcome = FindOutcome{};
  m_readingKeptTable = static_cast<bool>(readKept);
  m_thread = std::thread([this, request = std::move(request), readKept = std::move(readKept)]() mutable {
    // Nothing thrown may leave the thread: the run ends refused, in words the dialog shows.
    try {
      Run(std::move(request), readKept);
    } catch (const std::bad_alloc&) {
      m_outcome = FindOutcome{};
      m_outcome.status = FIND_REFUSED_INPUT;
      m_outcome.messages = "Not enough memory for these frames.\n";
    } catch (const std::exception& e) {
      m_outcome = FindOutcome{};
      m_outcome.status = FIND_REFUSED_INPUT;
      m_outcome.messages = std::string("The run failed: ") + e.what() + "\n";
    }
    m_readingKeptTable = false;
    ::PostMessageA(m_notify, m_doneMessage, 0, 0);
  });
  return true;
}

void FindWorker::Run(FindRequest request, const TableRead& readKept) {
  if (readKept) {
    ::PostMessageA(m_notify, m_progressMessage, 0, 0);
    DefectTable kept;
    std::string error;
    const bool read = readKept(kept, error);
    m_readingKeptTable = false;
    if (m_stop || !read) {
      m_outcome.status = m_stop ? FIND_CANCELLED : FIND_REFUSED_INPUT;
      m_outcome.messages = m_stop ? std::string() : error + "\n";
      return;
    }
    m_outcome.keptTable = kept;
    request.keepText = FormatDefectList(kept);
  }
  std::ostringstream out, err;
  DefectTable table;
  const int status = RunFind(request, &OpenDialogFrame, out, err, &table, this);
  m_outcome.status = status;
  m_outcome.table = out.str();
  m_outcome.found = table;
  m_outcome.messages = status == FIND_OK ? DialogWords(err.str()) : RefusalWords(DialogWords(err.str()));
}

FindOutcome FindWorker::Finish() {
  if (m_thread.joinable()) m_thread.join();
  return m_outcome;
}

FindWorker::Progress FindWorker::CurrentProgress() const {
  return {m_readingKeptTable.load(), static_cast<FindPhase>(m_phase.load()), m_framesRead.load(), m_framesTotal.load()};
}

void FindWorker::Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) {
  m_phase = static_cast<int>(phase);
  m_framesRead = framesRead;
  m_framesTotal = framesTotal;
  ::PostMessageA(m_notify, m_progressMessage, 0, 0);
}
