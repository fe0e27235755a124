// One find run on a thread of its own, so that the dialog never waits for
// frames: it hears of progress and of the end by posted messages, and may
// ask the run to stop at the next row.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "defects/DefectTable.h"
#include "finder/FindProgress.h"
#include "finder/FindRun.h"

// What a finished run left: the status, the table text as `find` prints it,
// and what `find` says on its error stream (the summary, or the refusal).
struct FindOutcome {
  int status = FIND_OK;
  std::string table;
  DefectTable found;  // the same table, as entries
  std::string messages;
  // The camera's table the run kept, as read at its start; empty when it kept none.
  std::optional<DefectTable> keptTable;
};

class FindWorker : private FindProgress {
 public:
  // The window a run notifies receives progressMessage (then read
  // CurrentProgress()) and doneMessage (then call Finish()).
  FindWorker(UINT progressMessage, UINT doneMessage) : m_progressMessage(progressMessage), m_doneMessage(doneMessage) {}
  // Stops and waits for a run still going: no thread outlives its dialog.
  ~FindWorker();
  FindWorker(const FindWorker&) = delete;
  FindWorker& operator=(const FindWorker&) = delete;

  // Reads a camera's current table on the run's thread: false, with what to
  // tell the user in error, when it cannot.
  using TableRead = std::function<bool(DefectTable& table, std::string& error)>;

  // False when a run is still going. readKept, when given, reads the table
  // the run keeps (request.keepName names it) before the frames are read:
  // a slow camera holds up the run, never the window.
  bool Start(HWND notify, FindRequest request, TableRead readKept = {});
  bool Running() const { return m_thread.joinable(); }
  void RequestStop() { m_stop = true; }
  // Waits for the run's thread, which has posted doneMessage, and hands over its outcome.
  FindOutcome Finish();

  struct Progress {
    bool readingKeptTable;
    FindPhase phase;
    std::size_t framesRead, framesTotal;
  };
  Progress CurrentProgress() const;

 private:
  // The run's body, on its thread; fills m_outcome.
  void Run(FindRequest request, const TableRead& readKept);
  void Report(FindPhase phase, std::size_t framesRead, std::size_t framesTotal) override;
  bool StopRequested() override { return m_stop; }

  HWND m_notify = nullptr;
  UINT m_progressMessage, m_doneMessage;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_readingKeptTable{false};
  std::atomic<int> m_phase{0};
  std::atomic<std::size_t> m_framesRead{0}, m_framesTotal{0};
  // Written by the run's thread before it posts doneMessage; read after join.
  FindOutcome m_outcome;
};
