// The production-line script of norrithctl in-process against the simulated
// library: list 20 cameras, then write and verify the largest table on each,
// with a modelled 1 ms per memory transfer. Every library call is timed, so
// the time outside the library is measured, not inferred. Prints transfers
// used against the least possible. Then it writes each camera, now full,
// another table: the read of the table held and its backup before the write,
// against the same with --no-backup. Not a test: it asserts nothing.
//
//   ctl_script_bench [cameras] [entries]      (default 20 cameras, 8192 entries)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ScriptBenchSetup.h"
#include "camera/CameraLibrarySession.h"
#include "ctl/CtlCommand.h"
#include "sim/lib/TavlinExports.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time spent inside the library, and its calls by kind.
struct LibraryMeter {
  Clock::duration inside{};
  std::size_t writes = 0;
  std::size_t memoryReads = 0;
  std::size_t readBackRegisters = 0;     // register reads after the first write
  std::size_t transfersBeforeWrite = 0;  // register and memory reads before the first write
  Clock::time_point start{};
  Clock::duration beforeWrite{};  // from the command's start to its first write
} g_meter;

template <typename Call>
std::uint32_t Timed(Call call) {
  const auto start = Clock::now();
  const std::uint32_t status = call();
  g_meter.inside += Clock::now() - start;
  return status;
}

std::uint32_t TAVLIN_CALL TimedStartup() {
  return Timed([] { return Startup(); });
}
std::uint32_t TAVLIN_CALL TimedShutdown() {
  return Timed([] { return Shutdown(); });
}
std::uint32_t TAVLIN_CALL TimedList(void* records, std::uint32_t capacity, std::uint32_t* count, std::uint32_t size) {
  return Timed([&] { return ListCameras(records, capacity, count, size); });
}
std::uint32_t TAVLIN_CALL TimedOpen(std::uint32_t id, std::uint32_t mode, CameraHandle* handle) {
  return Timed([&] { return OpenCamera(id, mode, handle); });
}
std::uint32_t TAVLIN_CALL TimedClose(CameraHandle handle) {
  return Timed([&] { return CloseCamera(handle); });
}
std::uint32_t TAVLIN_CALL TimedRegisters(CameraHandle handle, std::uint32_t count, const std::uint32_t* addresses,
                                         std::uint32_t* values, std::uint32_t* completed) {
  if (g_meter.writes > 0) ++g_meter.readBackRegisters;
  if (g_meter.writes == 0) ++g_meter.transfersBeforeWrite;
  return Timed([&] { return ReadRegisters(handle, count, addresses, values, completed); });
}
std::uint32_t TAVLIN_CALL TimedRead(CameraHandle handle, std::uint32_t address, std::uint32_t bytes, void* buffer) {
  ++g_meter.memoryReads;
  if (g_meter.writes == 0) ++g_meter.transfersBeforeWrite;
  return Timed([&] { return ReadMemory(handle, address, bytes, buffer); });
}
std::uint32_t TAVLIN_CALL TimedWrite(CameraHandle handle, std::uint32_t address, std::uint32_t bytes, const void* data,
                                     std::uint32_t* written) {
  if (g_meter.writes++ == 0) g_meter.beforeWrite = Clock::now() - g_meter.start;
  return Timed([&] { return WriteMemory(handle, address, bytes, data, written); });
}

CameraLibraryExports TimedExports() {
  CameraLibraryExports exports = TavlinSimExports();
  exports.Startup = &TimedStartup;
  exports.Shutdown = &TimedShutdown;
  exports.ListCameras = &TimedList;
  exports.OpenCamera = &TimedOpen;
  exports.CloseCamera = &TimedClose;
  exports.ReadRegisters = &TimedRegisters;
  exports.ReadMemory = &TimedRead;
  exports.WriteMemory = &TimedWrite;
  return exports;
}

std::string OtherTableName(int id) { return "other-" + std::to_string(id) + ".txt"; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Measured {
  int status;
  double wallMs;
  double insideMs;
  LibraryMeter meter;
};

// One norrithctl command, as one process would run it: its own start and shut-down.
Measured RunCommand(const std::vector<std::string>& arguments) {
  g_meter = LibraryMeter{};
  const auto start = Clock::now();
  g_meter.start = start;
  CameraLibrary library(TimedExports());
  int status = 0;
  {
    CameraLibrarySession access([&library](std::string&) { return &library; });
    std::istringstream in;
    std::ostringstream out, err;
    CtlStreams io{in, out, err};
    status = RunNorrithCtl(arguments, io, access);
    if (status != 0) std::printf("  %s", err.str().c_str());
  }
  return {status, Ms(Clock::now() - start), Ms(g_meter.inside), g_meter};
}

}  // namespace

int main(int argc, char** argv) {
  const ScriptBenchSetup setup = ScriptBenchSetup::FromArguments(argc, argv);
  const int cameras = setup.cameras;
  const std::size_t minimumWrites = setup.MinimumWrites();
  const std::size_t minimumReadBack = setup.MinimumReadBack();

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ctl-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "cameras.txt", std::ios::binary) << setup.Description();
  for (int id = 1; id <= cameras; ++id) {
    std::ofstream(folder / ScriptBenchSetup::TableName(id), std::ios::binary) << setup.Table(id);
    std::ofstream(folder / OtherTableName(id), std::ios::binary) << setup.Table(id + cameras);
  }
  setenv("TAVLIN_SIM_CONFIG", (folder / "cameras.txt").string().c_str(), 1);
  unsetenv("TAVLIN_SIM_LOG");

  std::printf("norrithctl in-process: %d cameras, %d entries each, %d ms per memory transfer\n", cameras, setup.entries,
              setup.delayMs);
  const Measured listed = RunCommand({"cameras"});
  std::printf("  cameras: %.1f ms wall, %.1f ms outside the library\n", listed.wallMs, listed.wallMs - listed.insideMs);
  std::printf("  %-6s %7s %7s %9s %9s %9s %10s %11s\n", "camera", "writes", "(min)", "read-back", "(min)", "wall ms",
              "library ms", "outside ms");
  double wall = 0, inside = 0;
  std::size_t used = 0;
  for (int id = 1; id <= cameras; ++id) {
    const std::string file = (folder / ScriptBenchSetup::TableName(id)).string();
    const Measured m = RunCommand({"write", "--camera", std::to_string(id), file});
    if (m.status != 0) {
      std::printf("  camera %d: exit status %d; the script stops\n", id, m.status);
      return 1;
    }
    // The cameras start empty: before the write, only the count is read.
    const std::size_t readBack = m.meter.readBackRegisters + m.meter.memoryReads;
    std::printf("  %-6d %7zu %7zu %9zu %9zu %9.1f %10.1f %11.1f\n", id, m.meter.writes, minimumWrites, readBack,
                minimumReadBack, m.wallMs, m.insideMs, m.wallMs - m.insideMs);
    wall += m.wallMs;
    inside += m.insideMs;
    used += m.meter.writes + readBack;
  }
  std::printf("  writes: %.1f ms wall, %.1f ms in the library, %.1f ms outside it (%.2f ms per camera)\n", wall, inside,
              wall - inside, (wall - inside) / cameras);
  std::printf("  transfers: %zu used, %zu the least possible\n", used,
              static_cast<std::size_t>(cameras) * (minimumWrites + minimumReadBack));

  // Each camera now holds a full table: writing another one first reads it
  // (to compare, and to save it), as many transfers as a read-back.
  std::printf("rewriting each full camera with another table, %zu transfers the least to read one:\n", minimumReadBack);
  std::printf("  %-10s %9s %16s %15s %9s\n", "", "wall ms", "reads before", "ms before", "backup");
  const std::string backups = (folder / "backups").string();
  for (const bool backup : {true, false}) {
    double wallSum = 0, beforeSum = 0;
    std::size_t readsBefore = 0;
    for (int id = 1; id <= cameras; ++id) {
      // Another table each pass: one of its own, then the first again.
      const std::string file = (folder / (backup ? OtherTableName(id) : ScriptBenchSetup::TableName(id))).string();
      std::vector<std::string> arguments{"write", "--camera", std::to_string(id)};
      if (backup) {
        arguments.insert(arguments.end(), {"--backup-dir", backups});
      } else {
        arguments.push_back("--no-backup");
      }
      arguments.push_back(file);
      const Measured m = RunCommand(arguments);
      if (m.status != 0) {
        std::printf("  camera %d: exit status %d; the script stops\n", id, m.status);
        return 1;
      }
      wallSum += m.wallMs;
      beforeSum += Ms(m.meter.beforeWrite);
      readsBefore += m.meter.transfersBeforeWrite;
    }
    std::uintmax_t backupBytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(backups, error)) backupBytes += entry.file_size();
    std::printf("  %-10s %9.1f %16.1f %15.1f %9s\n", backup ? "backup" : "--no-backup", wallSum / cameras,
                static_cast<double>(readsBefore) / cameras, beforeSum / cameras,
                backup ? (std::to_string(backupBytes / static_cast<std::uintmax_t>(cameras)) + " B").c_str() : "-");
  }
  std::printf("  (per camera; \"before\": from the command's start to its first write transfer)\n");
  std::filesystem::remove_all(folder);
  return 0;
}
