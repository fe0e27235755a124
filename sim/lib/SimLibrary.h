// The running simulated library behind the ten exports: the cameras taken
// from the description, open handles, faults, and the event thread that
// watches the description file and calls the registered callbacks.
//
// Locks: mutex_ guards the cameras, handles, faults and the event queue;
// dispatchMutex_ guards the callbacks and is held while they run, so a
// removal from another thread waits for a running callback. Neither is held
// while taking the other, except that the event thread takes dispatchMutex_
// alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camera/CameraAbi.h"
#include "sim/model/DescriptionFile.h"
#include "sim/model/FaultPlan.h"
#include "sim/model/SimCamera.h"
#include "sim/model/SimDescription.h"

class SimLibrary {
 public:
  // The one instance; never destroyed, so no thread is joined during process exit.
  static SimLibrary& Instance();

  std::uint32_t Startup();
  std::uint32_t Shutdown();
  std::uint32_t AddCallback(CameraEventCallback callback, std::uint32_t kind, void* context);
  std::uint32_t RemoveCallback(CameraEventCallback callback, std::uint32_t kind);
  std::uint32_t ListCameras(void* records, std::uint32_t capacity, std::uint32_t* count, std::uint32_t recordSize);
  std::uint32_t OpenCamera(std::uint32_t cameraId, std::uint32_t mode, CameraHandle* handle);
  std::uint32_t CloseCamera(CameraHandle handle);
  std::uint32_t ReadRegisters(CameraHandle handle, std::uint32_t count, const std::uint32_t* addresses,
                              std::uint32_t* values, std::uint32_t* completed);
  std::uint32_t ReadMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount, void* buffer);
  std::uint32_t WriteMemory(CameraHandle handle, std::uint32_t address, std::uint32_t byteCount, const void* bytes,
                            std::uint32_t* written);

 private:
  SimLibrary() = default;

  struct LiveCamera {
    SimCamera camera;
    std::uint64_t serial;  // new for every arrival, so old handles stay stale
  };
  struct OpenHandle {
    std::uint32_t cameraId;
    std::uint64_t cameraSerial;
    std::uint32_t mode;
  };
  struct Event {
    std::uint32_t kind;
    std::uint32_t cameraId;
  };
  struct Registration {
    CameraEventCallback callback;
    std::uint32_t kind;
    void* context;
    std::uint64_t serial;
  };

  // All *Locked members expect mutex_ held.
  // The status the call answers with at once, when it must not go ahead.
  std::optional<std::uint32_t> EnterCall(const char* operation) {
    return EnterCall(FaultCall{operation, {}, {}, 0, 0});
  }
  std::optional<std::uint32_t> EnterCall(const FaultCall& call);
  // The camera a handle was opened on, known or not; for aiming faults.
  std::optional<std::uint32_t> CameraOfLocked(CameraHandle handle) const;
  std::uint32_t ResolveLocked(CameraHandle handle, OpenHandle*& open, LiveCamera*& camera);
  // Models the link's delay of one memory transfer, without holding the
  // lock; STATUS_NOT_STARTED when the library was shut down meanwhile.
  std::uint32_t WaitTransferDelay(std::unique_lock<std::mutex>& lock);
  void LoadDescriptionLocked();
  // False when a file could not be read for the moment: nothing changed, look again.
  bool ApplyContentLocked(const std::optional<std::string>& content);
  enum class TablesRead { Ok, Malformed, Unreadable };
  TablesRead ReadTablesLocked(SimDescription& next);
  bool TablesChangedLocked() const;
  void ReconcileLocked(const SimDescription& next);
  void PollLocked();
  void PersistLocked(std::uint32_t cameraId, const std::optional<SimDropRule>& fired);
  bool SaveTableLocked(std::uint32_t cameraId, const std::string& tableFile, const std::vector<DefectRecord>& table);
  void DropCameraLocked(std::uint32_t cameraId);

  void EventLoop(std::shared_ptr<std::atomic<bool>> stop);
  void Dispatch(const std::deque<Event>& events);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;
  std::string configPath_;                  // empty: the built-in camera, no file
  std::optional<std::string> lastContent_;  // the file as last seen; none: missing
  SimDescription lastDescription_;          // what that content and its table files described
  struct TableFileSeen {
    FileStamp stamp;
    std::vector<DefectRecord> records;
    bool read = false;  // records hold the file as stamped
  };
  std::map<std::string, TableFileSeen> tableFiles_;  // by path: each one the description names
  std::map<std::uint32_t, LiveCamera> cameras_;
  std::map<std::uint32_t, OpenHandle> handles_;
  std::uint32_t nextHandle_ = 1;
  std::uint64_t nextSerial_ = 1;
  FaultPlan faults_;
  std::uint32_t delayMs_ = 0;
  std::deque<Event> events_;
  bool announcePending_ = false;  // the arrival of every camera, once someone listens
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> stop_;

  std::mutex dispatchMutex_;
  std::vector<Registration> callbacks_;
  std::uint64_t nextRegistration_ = 1;
  std::atomic<int> registrations_{0};
};
