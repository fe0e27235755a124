// `find`'s parsed options as a request to the finder, and what only the
// command uses: the kept table's file, the camera, the write and its backup,
// and the progress. Every check of the values and of their combinations
// that the option table cannot state is here, the request's own rules
// (finder/request/FindRequestCheck.h) last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ctl/CtlArguments.h"
#include "ctl/TableBackup.h"
#include "finder/request/FindRequest.h"

struct FindOptions {
  FindRequest request;                           // all but the kept table, which the command reads
  std::vector<std::string> statedExposurePaths;  // --dark-at auto's: grouped by the exposure each file states
  std::optional<std::string> keepPath;
  std::optional<std::uint32_t> cameraId;
  bool write = false;
  bool force = false;  // write implausible finds all the same
  BackupChoice backup;
  bool progress = false;  // progress on standard error though it is no console
};

// "--dark-at auto": the files state their exposure.
constexpr char DARK_AT_STATED[] = "auto";

// False with a one-line `error` for a value or a combination refused.
bool ReadFindOptions(const ParsedArguments& parsed, FindOptions& options, std::string& error);
