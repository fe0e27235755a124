// A production-line script measured under Wine: norrithctl.exe lists 20
// simulated cameras, then writes and verifies the largest table on each, with
// a modelled 1 ms link delay per memory transfer. Prints the transfers used
// against the least the image format allows, and the wall time beside the
// link's: the rest is the process start under Wine, the simulated library's
// own work (it reads its description and the cameras' table files at start,
// and rewrites the written camera's table file after each write) and
// norrithctl's. bench/ctl_script_bench.cpp times the library's
// calls in-process and so measures norrithctl's own share. Not a test.
//
//   norrithctl_bench [cameras] [entries]      (default 20 cameras, 8192 entries)
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ScriptBenchSetup.h"
#include "tests/ctl/CtlFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct WriteFigures {
  std::size_t writes = 0;    // WriteMemory
  std::size_t readBack = 0;  // ReadRegisters and ReadMemory after the last write
  std::size_t memoryTransfers = 0;
};

WriteFigures Count(const std::vector<LoggedCall>& calls) {
  WriteFigures figures;
  bool written = false;
  for (const LoggedCall& call : calls) {
    if (call.function == "WriteMemory") {
      ++figures.writes;
      written = true;
      figures.readBack = 0;
    } else if (written && (call.function == "ReadRegisters" || call.function == "ReadMemory")) {
      ++figures.readBack;
    }
    if (call.function == "WriteMemory" || call.function == "ReadMemory") ++figures.memoryTransfers;
  }
  return figures;
}

// One camera's write in the script.
struct CameraWrite {
  double wallMs = 0;
  WriteFigures figures;
};

// The script on fresh cameras: cameras, then a write on each. With `logged`
// the library logs its calls, which `figures` count; without, the log's own
// cost (a file opened for every call) stays out of the times. False after
// telling why when a command failed.
bool RunScript(const ScriptBenchSetup& setup, bool logged, double& listMs, std::vector<CameraWrite>& writes) {
  CtlFolder folder(setup.Description());
  if (!logged) folder.StopLoggingCalls();
  for (int id = 1; id <= setup.cameras; ++id) folder.WriteTextFile(ScriptBenchSetup::TableName(id), setup.Table(id));
  folder.ClearLog();
  auto start = Clock::now();
  const CtlResult listed = folder.Run("cameras");
  listMs = MillisecondsSince(start);
  if (listed.status != 0) {
    std::printf("cameras failed (%d): %s\n", listed.status, listed.err.c_str());
    return false;
  }
  writes.clear();
  for (int id = 1; id <= setup.cameras; ++id) {
    folder.ClearLog();
    start = Clock::now();
    const CtlResult result = folder.Run("write --camera " + std::to_string(id) + " " + ScriptBenchSetup::TableName(id));
    CameraWrite write;
    write.wallMs = MillisecondsSince(start);
    if (result.status != 0) {
      std::printf("  camera %d: write failed with %d: %s\n", id, result.status, result.err.c_str());
      return false;  // a production script stops at the first failure
    }
    if (logged) write.figures = Count(folder.Calls());
    writes.push_back(write);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ScriptBenchSetup setup = ScriptBenchSetup::FromArguments(argc, argv);
  const int cameras = setup.cameras;
  const int delayMs = setup.delayMs;
  const std::size_t minimumWrites = setup.MinimumWrites();
  const std::size_t minimumReadBack = setup.MinimumReadBack();

  // The cost of starting a process under Wine, with no library at all.
  double startMs = 0;
  {
    CtlFolder folder(setup.Description());
    folder.Run("--help");  // the first start under Wine also starts its server
    const auto start = Clock::now();
    folder.Run("--help");
    startMs = MillisecondsSince(start);
  }

  double countedListMs = 0, listMs = 0;
  std::vector<CameraWrite> counted, timed;
  if (!RunScript(setup, true, countedListMs, counted)) return 1;
  const auto script = Clock::now();
  if (!RunScript(setup, false, listMs, timed)) return 1;
  const double scriptMs = MillisecondsSince(script);

  std::printf("norrithctl under Wine: %d cameras, %d entries each, %d ms per memory transfer\n", cameras, setup.entries,
              delayMs);
  std::printf("  a process start alone (--help): %.1f ms;  cameras: %.1f ms\n", startMs, listMs);
  std::printf(
      "  (transfers counted from the library's call log in a first run; times from a second run without it,\n"
      "   whose writes took %.1f ms with it)\n",
      [&] {
        double total = 0;
        for (const CameraWrite& w : counted) total += w.wallMs;
        return total;
      }());
  std::printf("  %-6s %7s %7s %9s %9s %10s %9s %10s\n", "camera", "writes", "(min)", "read-back", "(min)", "wall ms",
              "link ms", "rest ms");
  double totalWall = 0;
  double totalOutside = 0;
  double totalLink = 0;
  std::size_t totalUsed = 0;
  for (int i = 0; i < cameras; ++i) {
    const WriteFigures& figures = counted[static_cast<std::size_t>(i)].figures;
    const double wallMs = timed[static_cast<std::size_t>(i)].wallMs;
    const double linkMs = static_cast<double>(figures.memoryTransfers) * delayMs;
    const double outsideMs = wallMs - linkMs;
    std::printf("  %-6d %7zu %7zu %9zu %9zu %10.1f %9.1f %10.1f\n", i + 1, figures.writes, minimumWrites,
                figures.readBack, minimumReadBack, wallMs, linkMs, outsideMs);
    totalWall += wallMs;
    totalOutside += outsideMs;
    totalLink += linkMs;
    totalUsed += figures.writes + figures.readBack;
  }
  std::printf(
      "  script: %.1f ms wall, %.2f times the link's %.1f ms; writes %.1f ms, of which %.1f ms beside the "
      "link's delay (%.1f ms per camera; a bare process start takes %.1f ms)\n",
      scriptMs, scriptMs / totalLink, totalLink, totalWall, totalOutside, totalOutside / cameras, startMs);
  std::printf("  transfers: %zu used, %zu the least possible\n", totalUsed,
              static_cast<std::size_t>(cameras) * (minimumWrites + minimumReadBack));
  return 0;
}
