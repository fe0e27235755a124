// The arguments of `norrithctl find`:
//   --dark FILE... [--flat FILE...] [--limits W,H,C] [--keep FILE]
//   [--raw WxHxBITS|WxH:FORMAT] [--cfa PATTERN] [--sigma K] [-o FILE] [--map FILE.svg]
//   [--report FILE.html] [--progress] [--camera ID] [--write] [--backup-dir DIR] [--no-backup]
// The limits and the kept table may also come from a camera (set by the
// caller after parsing).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/AvailableMemory.h"
#include "finder/io/FrameReader.h"

// Six robust spreads: a normal pixel passes it one time in a billion, so a
// 20-megapixel sensor's five tests give no false find in ten runs; lower, a
// few appear on every large sensor (five spreads: about thirty a run).
constexpr double DEFAULT_FIND_SIGMA = 6.0;
// The thresholds a run accepts, in spreads of the noise.
constexpr double MIN_FIND_SIGMA = 1.0;
constexpr double MAX_FIND_SIGMA = 1000.0;

struct FindLimits {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t capacity = 0;  // entries: the budget is 4 units each
};

struct FindRequest {
  std::vector<std::string> darkPaths;
  std::vector<std::string> flatPaths;
  std::optional<FindLimits> limits;
  std::string keepPath;                  // --keep
  std::optional<DefectTable> keepTable;  // the caller's table (a camera's), used instead of keepPath
  std::string keepName;                  // how messages name keepTable
  std::optional<RawFrameLayout> raw;
  std::optional<ColourFilter> cfa;  // --cfa; none: the raw format's Bayer name, else the flats decide
  double sigma = DEFAULT_FIND_SIGMA;
  std::string outputPath;  // empty: standard output
  std::string mapPath;
  std::string reportPath;
  bool progress = false;  // progress on standard error though it is no console
  std::string cameraId;  // recorded for the caller
  bool write = false;    // recorded for the caller
  std::string backupFolder;  // --backup-dir, recorded for the caller
  bool noBackup = false;     // recorded for the caller
  AvailableMemoryQuery availableMemory = &AvailableMemoryBytes;  // the caller may supply the figure
  std::string commandLine;  // as the report shows it (set by the caller)
  std::string version;      // the program's, for the report
};

// args: what follows "find". False with a one-line error on wrong usage.
bool ParseFindArguments(const std::vector<std::string>& args, FindRequest& request, std::string& error);
