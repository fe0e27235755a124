// Test helpers: a scratch folder, and a recorder of camera events.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera/CameraAbi.h"

class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> serial{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tavlin-sim-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
             std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How long a test waits for something the library does on its own thread
// (it looks at the description every 25 ms): long enough for a loaded
// machine and Wine, and reached only when the thing never happens.
constexpr int GENEROUS_WAIT_MS = 20000;

// Polls until the condition holds; false if it never did within the limit.
template <typename Condition>
bool Eventually(Condition condition, int timeoutMs = GENEROUS_WAIT_MS) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct CameraEvent {
  std::uint32_t kind;
  std::uint32_t cameraId;
  friend bool operator==(const CameraEvent& a, const CameraEvent& b) {
    return a.kind == b.kind && a.cameraId == b.cameraId;
  }
};

// Registered with itself as the context; records what arrives.
class EventRecorder {
 public:
  static void TAVLIN_CALL Callback(void* context, std::uint32_t kind, std::uint32_t cameraId, void*) {
    auto* self = static_cast<EventRecorder*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->events_.push_back({kind, cameraId});
    self->arrived_.notify_all();
  }

  // Waits for the event; the time it took, or -1 ms on timeout.
  std::chrono::milliseconds WaitFor(CameraEvent event, int timeoutMs = GENEROUS_WAIT_MS) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    const bool seen = arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const CameraEvent& e : events_)
        if (e == event) return true;
      return false;
    });
    if (!seen) return std::chrono::milliseconds(-1);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  std::vector<CameraEvent> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<CameraEvent> events_;
};
