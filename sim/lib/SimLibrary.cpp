/*
 * Keeps simulated cameras in step with a description file and answers the library's calls on them.
 * Startup loads the file and starts an event thread, which polls it, reconciles the live cameras
 * with it, and delivers queued events to callbacks. Public calls take mutex_, pass EnterCall,
 * which may inject a fault, and resolve their handle to a live camera. A committed write is saved
 * back to the files. mutex_ guards cameras, handles and the event queue; dispatchMutex_ guards the
 * callbacks. No thread waits for dispatchMutex_ while holding mutex_.
 */
#include "sim/lib/SimLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "sim/lib/CallLog.h"
#include "sim/lib/Environment.h"
#include "sim/model/DescriptionFile.h"
#include "sim/model/TableFile.h"
#include "sim/model/TableText.h"

namespace {

// How often the event thread looks at the files; queued events wake it sooner.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(25);

// True on a thread that is running callbacks, which must not wait for itself.
thread_local bool tInDispatch = false;

// Reports to stderr and to the call log, then returns; the caller decides how to carry on.
void ReportConfigError(const std::string& where, const std::string& message) {
  std::fprintf(stderr, "Tavlin: %s: %s\n", where.c_str(), message.c_str());
  std::fflush(stderr);
  WriteLogText("Config error " + where + ": " + message);
}

// The handle is a number dressed as a pointer. It points at nothing and is turned back into the
// number to look it up.
CameraHandle HandleFromId(std::uint32_t id) { return reinterpret_cast<CameraHandle>(static_cast<std::uintptr_t>(id)); }

void FillRecord(const SimCameraSettings& settings, std::uint8_t* out) {
  CameraInfoRecord record;
  // Zeroed first, so fields not set below and the rest of a short label reach the caller as zeros,
  // not as stack contents.
  std::memset(&record, 0, sizeof record);
  const std::uint32_t size = CAMERA_INFO_RECORD_SIZE;
  std::memcpy(record.opaque0, &size, sizeof size);
  // Camera 42 gets the text SIM00000042.
  std::snprintf(reinterpret_cast<char*>(record.opaque1), sizeof record.opaque1, "SIM%08u",
                static_cast<unsigned>(settings.id));
  record.cameraId = settings.id;
  std::memcpy(record.label, settings.label.data(), std::min<std::size_t>(settings.label.size(), CAMERA_LABEL_BYTES));
  record.accessBits = settings.locked ? AccessObserve : (AccessObserve | AccessControl);
  // Copied bytewise from a local record, so out need not be aligned for the record type.
  std::memcpy(out, &record, sizeof record);
}

}  // namespace

// Allocated once and never destroyed, so a call or the event thread can still use it while the
// process exits.
SimLibrary& SimLibrary::Instance() {
  static SimLibrary* instance = new SimLibrary;
  return *instance;
}

// Call with mutex_ held. A value is the status of an injected fault or of a library not started;
// no value means go on. The started test comes first, so calls outside a session never reach the
// fault plan.
std::optional<std::uint32_t> SimLibrary::EnterCall(const FaultCall& call) {
  if (!started_) return STATUS_NOT_STARTED;
  return faults_.OnCall(call);
}

// Finds the camera number for the fault rules. It ignores whether the camera is still there, so a
// stale but unclosed handle still gives its number.
std::optional<std::uint32_t> SimLibrary::CameraOfLocked(CameraHandle handle) const {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  // A value above 32 bits is turned away before the cast, which would otherwise cut it down to
  // some other handle's number.
  auto entry = value <= 0xFFFFFFFFu ? handles_.find(static_cast<std::uint32_t>(value)) : handles_.end();
  if (entry == handles_.end()) return std::nullopt;
  return entry->second.cameraId;
}

// ---- start and stop ----

std::uint32_t SimLibrary::Startup() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return STATUS_FAILURE;
  // Must precede the load, which arms the file's rules in this plan.
  faults_ = FaultPlan{};
  LoadDescriptionLocked();
  // Asks the plan directly, because EnterCall would answer STATUS_NOT_STARTED: started_ is still
  // false here.
  if (const std::optional<std::uint32_t> status = faults_.OnCall("Startup")) {
    cameras_.clear();
    return *status;
  }
  started_ = true;
  // Loading queued an arrival for each camera. These are dropped in favour of announcePending_,
  // which has the event thread announce the cameras once a callback is registered; otherwise the
  // events could go out before anyone listens.
  events_.clear();
  announcePending_ = true;
  // Each event thread gets a flag of its own. A thread detached by Shutdown keeps seeing its own
  // flag as set, even after a new Startup replaces stop_.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread(&SimLibrary::EventLoop, this, stop_);
  return STATUS_OK;
}

std::uint32_t SimLibrary::Shutdown() {
  // The thread object is moved here under the lock and joined after it is released: EventLoop
  // needs mutex_ to get out of its loop, so joining while holding it would deadlock.
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::optional<std::uint32_t> status = EnterCall("Shutdown")) return *status;
    started_ = false;
    *stop_ = true;
    cameras_.clear();
    handles_.clear();
    events_.clear();
    announcePending_ = false;
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (tInDispatch) {
    // Called from a callback: the event thread ends by itself once it returns.
    thread.detach();
    // This thread already holds dispatchMutex_ from Dispatch, so it must not lock it again, nor
    // join itself.
    callbacks_.clear();
  } else {
    thread.join();
    std::lock_guard<std::mutex> lock(dispatchMutex_);
    callbacks_.clear();
  }
  registrations_ = 0;
  return STATUS_OK;
}

// ---- the description file ----

void SimLibrary::LoadDescriptionLocked() {
  cameras_.clear();
  lastDescription_ = SimDescription{};
  lastContent_.reset();
  tableFiles_.clear();
  configPath_ = GetEnvironmentText("TAVLIN_SIM_CONFIG");
  if (configPath_.empty()) {
    ReconcileLocked(DefaultSimDescription());
    lastDescription_ = DefaultSimDescription();
    return;
  }
  // A file being replaced this moment (Windows) is read again shortly after.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The first try does not wait. The other 99 wait 5 ms each, so giving up takes about half a
    // second or more, with mutex_ held all the while.
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string text;
    switch (ReadTextFile(configPath_, text)) {
      case FileReadResult::Ok:
        // False means a table file could not be read just now, so the description and its tables
        // are all read again.
        if (ApplyContentLocked(text)) return;
        break;
      case FileReadResult::Missing:
        // lastContent_ stays empty, so PollLocked takes the file in once it appears.
        std::fprintf(stderr, "Tavlin: %s: no such file; no cameras until it is written\n", configPath_.c_str());
        return;
      case FileReadResult::Unreadable:
        break;
    }
  }
  ReportConfigError(configPath_, "cannot read the file");
}

// No content stands for a missing file and makes all cameras leave. False is returned only when a
// table file is unreadable; nothing has been changed then, and the caller can try again.
bool SimLibrary::ApplyContentLocked(const std::optional<std::string>& content) {
  SimDescription next;
  if (content) {
    SimParseError error;
    if (!ParseSimDescription(*content, next, error)) {
      ReportConfigError(configPath_ + (error.line ? ":" + std::to_string(error.line) : std::string()), error.message);
      // A description that does not parse counts as one without cameras. Its text is still stored
      // in lastContent_ below, so the same fault is not reported again at each poll.
      next = SimDescription{};
      tableFiles_.clear();
    } else {
      switch (ReadTablesLocked(next)) {
        case TablesRead::Ok:
          break;
        case TablesRead::Malformed:
          // Here tableFiles_ holds the stamps of the files just tried, so mending a table file
          // alone is enough to trigger a new read.
          next = SimDescription{};
          break;
        case TablesRead::Unreadable:
          return false;
      }
    }
  } else {
    tableFiles_.clear();
  }
  // Must run before lastDescription_ is replaced, as it compares the new tables with the previous
  // ones.
  ReconcileLocked(next);
  lastDescription_ = std::move(next);
  lastContent_ = content;
  return true;
}

// Fills the tables of the cameras that have table files, reading only the
// files changed since they were last read.
SimLibrary::TablesRead SimLibrary::ReadTablesLocked(SimDescription& next) {
  // Collected afresh, so files no camera names any more drop out when this map replaces
  // tableFiles_.
  std::map<std::string, TableFileSeen> seen;
  bool malformed = false;
  for (SimCameraDescription& camera : next.cameras) {
    if (camera.tableFile.empty()) continue;
    const std::string path = TableFilePath(configPath_, camera.tableFile);
    TableFileSeen& file = seen[path];
    file.stamp = StampOf(path);  // before reading: a change meanwhile is read again next time
    const auto known = tableFiles_.find(path);
    // Records are reused only if the earlier read succeeded and the stamp is the same; after a
    // failed read the file is read again.
    if (known != tableFiles_.end() && known->second.read && known->second.stamp == file.stamp) {
      file.records = known->second.records;
      file.read = true;
    } else {
      SimParseError error;
      switch (ReadTableFile(path, file.records, error)) {
        case TableFileResult::Ok:
          file.read = true;
          break;
        case TableFileResult::Unreadable:
          // Leaves tableFiles_ as it was, so the change still shows at the next look.
          return TablesRead::Unreadable;
        case TableFileResult::Missing:
        case TableFileResult::Malformed:
          ReportConfigError(path + (error.line ? ":" + std::to_string(error.line) : std::string()), error.message);
          // The loop goes on, so every faulty file is reported and gets its stamp noted.
          malformed = true;
          break;
      }
    }
    camera.table = file.records;
  }
  tableFiles_ = std::move(seen);
  return malformed ? TablesRead::Malformed : TablesRead::Ok;
}

// Compares stamps without reading the files. This is how an edit to a table file alone is noticed
// while the description's text stays the same.
bool SimLibrary::TablesChangedLocked() const {
  for (const auto& entry : tableFiles_)
    if (StampOf(entry.first) != entry.second.stamp) return true;
  return false;
}

// Makes the live cameras match next and queues an event for each difference. Cameras gone or
// detached leave first, then new ones arrive and known ones are updated in place, so handles on
// those stay valid.
void SimLibrary::ReconcileLocked(const SimDescription& next) {
  for (auto it = cameras_.begin(); it != cameras_.end();) {
    const SimCameraDescription* described = next.FindCamera(it->first);
    if (described && described->attached) {
      ++it;
      continue;
    }
    events_.push_back({CAMERA_EVENT_LEFT, it->first});
    it = cameras_.erase(it);
  }
  for (const SimCameraDescription& described : next.cameras) {
    if (!described.attached) continue;
    const std::uint32_t id = described.settings.id;
    auto live = cameras_.find(id);
    if (live == cameras_.end()) {
      // Each arrival gets a new serial. A handle opened before the camera left holds the old one,
      // so it stays dead even if the same id returns.
      cameras_.emplace(
          id, LiveCamera{SimCamera(described.settings, described.table, described.plantedCount), nextSerial_++});
      events_.push_back({CAMERA_EVENT_REACHABLE, id});
      continue;
    }
    SimCamera& camera = live->second.camera;
    if (camera.Settings() != described.settings) {
      camera.SetSettings(described.settings);
      // Changed settings are announced with the same event as an arrival.
      events_.push_back({CAMERA_EVENT_REACHABLE, id});
    }
    // Only a table changed in the files replaces the camera's; the files
    // lag behind the camera when a write-back could not be made.
    const SimCameraDescription* before = lastDescription_.FindCamera(id);
    // Compared with the last description, not with the live camera: if the files held one record
    // before and still do while the camera has two, the camera keeps both.
    if (!before || before->table != described.table || before->plantedCount != described.plantedCount)
      camera.ReplaceTable(described.table, described.plantedCount);
  }
  faults_.Arm(next.failRules, next.dropRules);
  delayMs_ = next.delayMs;
}

// Does nothing for the built-in camera, and applies the description only if its text or a table's
// stamp differs from what was last taken in.
void SimLibrary::PollLocked() {
  if (configPath_.empty()) return;
  std::string text;
  switch (ReadTextFile(configPath_, text)) {
    case FileReadResult::Ok:
      if (!lastContent_ || *lastContent_ != text || TablesChangedLocked()) ApplyContentLocked(text);
      break;
    case FileReadResult::Missing:
      // After this lastContent_ is empty, so a file that stays missing is handled once.
      if (lastContent_) ApplyContentLocked(std::nullopt);
      break;
    case FileReadResult::Unreadable:
      break;  // being replaced; look again next time
  }
}

// Writes the camera's table (and a fired drop) back under the lock file,
// after taking in whatever another writer changed first. The table goes to
// the camera's own table file; the description is rewritten only when its
// own lines change (the first save of a table, a planted count, a drop).
void SimLibrary::PersistLocked(std::uint32_t cameraId, const std::optional<SimDropRule>& fired) {
  if (configPath_.empty()) return;
  DescriptionLock fileLock(configPath_);
  if (!fileLock.Acquire()) {
    ReportConfigError(configPath_, "cannot take the lock file; table not saved");
    return;
  }
  // Done under the file lock and before anything is written, so the text written below includes
  // the other writer's edits. It may also remove this very camera from cameras_.
  PollLocked();
  if (!lastContent_) return;  // missing or malformed: nothing to keep the table in
  SimCameraDescription* described = lastDescription_.FindCamera(cameraId);
  if (!described) return;
  // The file's values serve if the poll has just removed the live camera; otherwise its current
  // table and count replace them.
  std::vector<DefectRecord> table = described->table;
  std::optional<std::uint32_t> plantedCount = described->plantedCount;
  auto live = cameras_.find(cameraId);
  if (live != cameras_.end()) {
    table = live->second.camera.Table();
    plantedCount = live->second.camera.PlantedCount();
  }
  const std::string tableFile =
      described->tableFile.empty() ? FreeTableFileName(configPath_, cameraId, lastDescription_) : described->tableFile;
  // The table file is written before the description that names it, so if this write fails the
  // description is not made to point at it.
  if ((described->tableFile.empty() || table != described->table) && !SaveTableLocked(cameraId, tableFile, table))
    return;
  if (described->tableFile == tableFile && plantedCount == described->plantedCount && !fired) {
    // The description's text stays valid, but the remembered table must follow the file. Otherwise
    // a later reconcile would take this save for an outside change and replace the camera's table.
    described->table = std::move(table);
    return;
  }
  // Edited as a copy that becomes lastDescription_ only after the write succeeds, so a failed
  // write does not leave memory ahead of the file.
  SimDescription next = lastDescription_;
  SimCameraDescription* changed = next.FindCamera(cameraId);
  changed->tableFile = tableFile;
  changed->table = std::move(table);
  changed->plantedCount = plantedCount;
  if (fired) {
    // The drop is recorded as a detach and its rule removed, so later polls keep the camera away
    // and the rule is not armed again. Of several equal rules, only one goes.
    changed->attached = false;
    auto rule = std::find(next.dropRules.begin(), next.dropRules.end(), *fired);
    if (rule != next.dropRules.end()) next.dropRules.erase(rule);
  }
  const std::string text = FormatSimDescription(next);
  std::string error;
  if (!WriteTextFileAtomically(configPath_, text, error)) {
    ReportConfigError(configPath_, error);
    return;
  }
  // Remembering our own text keeps the next poll from treating this write as somebody else's.
  lastContent_ = text;
  lastDescription_ = std::move(next);
}

bool SimLibrary::SaveTableLocked(std::uint32_t cameraId, const std::string& tableFile,
                                 const std::vector<DefectRecord>& table) {
  const std::string path = TableFilePath(configPath_, tableFile);
  std::string error;
  if (!WriteTextFileAtomically(path, FormatTableText(cameraId, table), error)) {
    ReportConfigError(path, error);
    return false;
  }
  // The new stamp and records are noted at once, so the next poll neither sees a change nor reads
  // the file again.
  TableFileSeen& seen = tableFiles_[path];
  seen.stamp = StampOf(path);
  seen.records = table;
  seen.read = true;
  return true;
}

void SimLibrary::DropCameraLocked(std::uint32_t cameraId) {
  // The event is queued only if the camera was still live; the poll inside PersistLocked may have
  // removed it already and queued its own.
  if (cameras_.erase(cameraId)) events_.push_back({CAMERA_EVENT_LEFT, cameraId});
  wake_.notify_all();
}

// ---- events ----

void SimLibrary::EventLoop(std::shared_ptr<std::atomic<bool>> stop) {
  // mutex_ is held throughout the loop except while waiting and while callbacks run.
  std::unique_lock<std::mutex> lock(mutex_);
  auto nextPoll = std::chrono::steady_clock::now();
  while (!*stop) {
    // Wakes early for a stop, queued events or the first registration; otherwise at the next poll
    // time.
    wake_.wait_until(lock, nextPoll,
                     [&] { return *stop || !events_.empty() || (announcePending_ && registrations_ > 0); });
    if (*stop) break;
    const auto now = std::chrono::steady_clock::now();
    // An early wake does not read the files; only the time decides.
    if (now >= nextPoll) {
      PollLocked();
      nextPoll = now + POLL_INTERVAL;
    }
    if (announcePending_ && registrations_ > 0) {
      announcePending_ = false;
      std::deque<Event> arrivals;
      for (const auto& entry : cameras_) arrivals.push_back({CAMERA_EVENT_REACHABLE, entry.first});
      // Put in front of the queued events, so a camera's presence is announced before any later
      // departure of it.
      events_.insert(events_.begin(), arrivals.begin(), arrivals.end());
    }
    if (events_.empty()) continue;
    // The queue is taken whole and mutex_ released, so callbacks can call the library, and events
    // they cause wait for the next round.
    std::deque<Event> events;
    events.swap(events_);
    lock.unlock();
    Dispatch(events);
    lock.lock();
  }
}

// Runs on the event thread with dispatchMutex_ held for the whole batch. Other threads adding or
// removing callbacks wait until the batch is over; callbacks themselves skip that lock by way of
// tInDispatch.
void SimLibrary::Dispatch(const std::deque<Event>& events) {
  std::lock_guard<std::mutex> lock(dispatchMutex_);
  tInDispatch = true;
  for (const Event& event : events) {
    WriteLogText("Event kind=" + std::to_string(event.kind) + " id=" + std::to_string(event.cameraId));
    std::vector<std::uint64_t> due;
    for (const Registration& registration : callbacks_)
      if (registration.kind == event.kind) due.push_back(registration.serial);
    // A callback may remove others (or itself): look each one up again.
    for (std::uint64_t serial : due) {
      auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                             [serial](const Registration& r) { return r.serial == serial; });
      if (it == callbacks_.end()) continue;
      // Copied, because the callback may remove its own entry and so invalidate the iterator while
      // it runs.
      const Registration registration = *it;
      registration.callback(registration.context, event.kind, event.cameraId, nullptr);
    }
  }
  tInDispatch = false;
}

std::uint32_t SimLibrary::AddCallback(CameraEventCallback callback, std::uint32_t kind, void* context) {
  {
    // mutex_ is released before dispatchMutex_ is taken. Holding both would deadlock with a
    // callback that calls the library: it would wait for mutex_ while this thread waited for the
    // callback to finish.
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::optional<std::uint32_t> status = EnterCall("AddCameraEventCallback")) return *status;
  }
  if (!callback || (kind != CAMERA_EVENT_REACHABLE && kind != CAMERA_EVENT_LEFT)) return STATUS_INVALID_ARGUMENT;
  std::unique_lock<std::mutex> lock(dispatchMutex_, std::defer_lock);
  if (!tInDispatch) lock.lock();
  auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                         [&](const Registration& r) { return r.callback == callback && r.kind == kind; });
  // The same function and kind registered again only gets the new context; it is still called once
  // per event.
  if (it != callbacks_.end()) {
    it->context = context;
  } else {
    callbacks_.push_back({callback, kind, context, nextRegistration_++});
    ++registrations_;
  }
  // Wakes the event thread, which may still have to announce the cameras present since Startup.
  wake_.notify_all();
  return STATUS_OK;
}

std::uint32_t SimLibrary::RemoveCallback(CameraEventCallback callback, std::uint32_t kind) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::optional<std::uint32_t> status = EnterCall("RemoveCameraEventCallback")) return *status;
  }
  std::unique_lock<std::mutex> lock(dispatchMutex_, std::defer_lock);
  // From any other thread this waits for the running batch, so once the call returns the callback
  // is no longer running.
  if (!tInDispatch) lock.lock();
  auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                         [&](const Registration& r) { return r.callback == callback && r.kind == kind; });
  if (it == callbacks_.end()) return STATUS_INVALID_ARGUMENT;
  callbacks_.erase(it);
  --registrations_;
  return STATUS_OK;
}

// ---- cameras ----

std::uint32_t SimLibrary::ListCameras(void* records, std::uint32_t capacity, std::uint32_t* count,
                                      std::uint32_t recordSize) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint32_t reachable = started_ ? static_cast<std::uint32_t>(cameras_.size()) : 0;
  // Set before the checks, so the caller gets it even when the call fails. It counts the reachable
  // cameras, not the records filled: with three cameras and room for two, count is 3, two records
  // are written and the status is STATUS_OK. Capacity 0 just asks for the number.
  if (count) *count = reachable;
  if (const std::optional<std::uint32_t> status = EnterCall("ListCameras")) return *status;
  if (!count || recordSize != CAMERA_INFO_RECORD_SIZE || (capacity > 0 && !records)) return STATUS_INVALID_ARGUMENT;
  std::uint32_t filled = 0;
  for (const auto& entry : cameras_) {
    if (filled == capacity) break;
    FillRecord(entry.second.camera.Settings(), static_cast<std::uint8_t*>(records) + filled * recordSize);
    ++filled;
  }
  return STATUS_OK;
}

std::uint32_t SimLibrary::OpenCamera(std::uint32_t cameraId, std::uint32_t mode, CameraHandle* handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handle) *handle = nullptr;
  if (const std::optional<std::uint32_t> status = EnterCall(FaultCall{"OpenCamera", cameraId, {}, 0, 0}))
    return *status;
  if (!handle || (mode != AccessObserve && mode != AccessControl)) return STATUS_INVALID_ARGUMENT;
  auto live = cameras_.find(cameraId);
  if (live == cameras_.end()) return STATUS_NO_CAMERA;
  const std::uint64_t serial = live->second.serial;
  // One control handle per camera, but any number of observers. Serials are compared too, so a
  // handle left over from before the camera went away does not block a new one.
  if (mode == AccessControl) {
    if (live->second.camera.Settings().locked) return STATUS_ACCESS_DENIED;
    for (const auto& entry : handles_) {
      const OpenHandle& open = entry.second;
      if (open.cameraId == cameraId && open.cameraSerial == serial && open.mode == AccessControl)
        return STATUS_ACCESS_DENIED;
    }
  }
  // After the counter wraps, 0 is skipped, since that handle would be a null pointer.
  if (nextHandle_ == 0) nextHandle_ = 1;
  const std::uint32_t id = nextHandle_++;
  handles_[id] = OpenHandle{cameraId, serial, mode};
  *handle = HandleFromId(id);
  return STATUS_OK;
}

// Sets open as soon as the handle is known, even if its camera has gone and STATUS_NO_CAMERA is
// returned. CloseCamera relies on this to tell a stale handle from an unknown one.
std::uint32_t SimLibrary::ResolveLocked(CameraHandle handle, OpenHandle*& open, LiveCamera*& camera) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  auto entry = value <= 0xFFFFFFFFu ? handles_.find(static_cast<std::uint32_t>(value)) : handles_.end();
  if (entry == handles_.end()) return STATUS_NO_CAMERA;
  open = &entry->second;
  auto live = cameras_.find(open->cameraId);
  if (live == cameras_.end() || live->second.serial != open->cameraSerial) return STATUS_NO_CAMERA;
  camera = &live->second;
  return STATUS_OK;
}

std::uint32_t SimLibrary::CloseCamera(CameraHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const std::optional<std::uint32_t> status = EnterCall(FaultCall{"CloseCamera", CameraOfLocked(handle), {}, 0, 0}))
    return *status;
  OpenHandle* open = nullptr;
  LiveCamera* camera = nullptr;
  const std::uint32_t status = ResolveLocked(handle, open, camera);
  // Only an unknown handle ends here. One whose camera has gone is still erased below, though the
  // call reports STATUS_NO_CAMERA.
  if (!open) return status;
  // A write not completed by now is broken off.
  if (camera && open->mode == AccessControl) camera->camera.AbandonWrite();
  handles_.erase(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle)));
  return status;
}

std::uint32_t SimLibrary::ReadRegisters(CameraHandle handle, std::uint32_t count, const std::uint32_t* addresses,
                                        std::uint32_t* values, std::uint32_t* completed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (completed) *completed = 0;
  FaultCall call{"ReadRegisters", CameraOfLocked(handle), {}, 0, 0};
  // Copied before the arguments are checked, so that fault rules can match on registers.
  if (addresses) call.registers.assign(addresses, addresses + count);
  if (const std::optional<std::uint32_t> status = EnterCall(call)) return *status;
  OpenHandle* open = nullptr;
  LiveCamera* camera = nullptr;
  if (const std::uint32_t status = ResolveLocked(handle, open, camera)) return status;
  if (count == 0 || !addresses || !values) return STATUS_INVALID_ARGUMENT;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (const std::uint32_t status = camera->camera.ReadRegister(addresses[i], values[i])) return status;
    // Kept up to date at each step: if the third of five reads fails, completed is 2 and the first
    // two values are filled in.
    if (completed) *completed = i + 1;
  }
  return STATUS_OK;
}

// Sleeps without mutex_, so other calls and the event thread carry on. Cameras and handles may be
// gone afterwards, so callers must resolve their handle after this call, never before.
std::uint32_t SimLibrary::WaitTransferDelay(std::unique_lock<std::mutex>& lock) {
  if (delayMs_ == 0) return STATUS_OK;
  const std::uint32_t delay = delayMs_;
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  lock.lock();
  return started_ ? STATUS_OK : STATUS_NOT_STARTED;
}

std::uint32_t SimLibrary::ReadMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                     void* buffer) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (const std::optional<std::uint32_t> status =
          EnterCall(FaultCall{"ReadMemory", CameraOfLocked(handle), {}, address, byteCount}))
    return *status;
  if (const std::uint32_t status = WaitTransferDelay(lock)) return status;
  OpenHandle* open = nullptr;
  LiveCamera* camera = nullptr;
  if (const std::uint32_t status = ResolveLocked(handle, open, camera)) return status;
  if (!buffer) return STATUS_INVALID_ARGUMENT;
  return camera->camera.ReadMemory(address, byteCount, static_cast<std::uint8_t*>(buffer));
}

std::uint32_t SimLibrary::WriteMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount,
                                      const void* bytes, std::uint32_t* written) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (written) *written = 0;
  const std::optional<std::uint32_t> fault =
      EnterCall(FaultCall{"WriteMemory", CameraOfLocked(handle), {}, address, byteCount});
  // A fault carrying STATUS_OK is not an error but a write to be lost silently; it goes on through
  // the delay and the handle checks first.
  if (fault && *fault != STATUS_OK) return *fault;
  if (const std::uint32_t status = WaitTransferDelay(lock)) return status;
  OpenHandle* open = nullptr;
  LiveCamera* camera = nullptr;
  if (const std::uint32_t status = ResolveLocked(handle, open, camera)) return status;
  if (open->mode != AccessControl) return STATUS_ACCESS_DENIED;
  if (!bytes) return STATUS_INVALID_ARGUMENT;
  if (fault) {
    // Lost silently: answered as written, but the camera never had the bytes.
    if (written) *written = byteCount;
    return STATUS_OK;
  }
  const std::uint32_t cameraId = open->cameraId;
  const SimCamera::WriteResult result =
      camera->camera.WriteMemory(address, byteCount, static_cast<const std::uint8_t*>(bytes));
  if (result.status != STATUS_OK) return result.status;
  if (written) *written = byteCount;
  SimDropRule fired;
  // Asked only after the camera has accepted the bytes, so refused and silently lost writes do not
  // reach the drop rules.
  const bool drop = faults_.OnWriteTransfer(cameraId, fired);
  // Must come before the drop, as it saves the table from the live camera. The poll inside it can
  // remove cameras, so open and camera are not used after it.
  if (result.committed || drop) PersistLocked(cameraId, drop ? std::optional<SimDropRule>(fired) : std::nullopt);
  // The call still returns STATUS_OK, since the write itself went through before the camera left.
  if (drop) DropCameraLocked(cameraId);
  return STATUS_OK;
}
