// The backup a camera's table gets before anything changes it: the table in
// the text form `write` takes back, in a new file named from the camera's id,
// its label and the UTC time, in %LOCALAPPDATA%\Norrith\backups or the
// folder chosen with --backup-dir.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "ctl/CameraChoice.h"
#include "ctl/CtlArguments.h"
#include "defects/DefectTable.h"

struct BackupChoice {
  bool enabled = true;  // --no-backup: false
  std::string folder;   // --backup-dir; empty: the default
};

// The choice the backup options make.
BackupChoice BackupChoiceOf(const ParsedArguments& parsed);

// The file's name without its extension: "<id>_<label>_<yyyymmdd>T<hhmmss>.<mmm>Z",
// the label cut to 40 characters and kept to those every file system takes.
std::string BackupStem(std::uint32_t cameraId, const std::string& label, std::chrono::system_clock::time_point when);

// %LOCALAPPDATA%\Norrith\backups; false when LOCALAPPDATA is not set.
bool DefaultBackupFolder(std::string& folder);

// Saves `table` in a new file of `folder` named by BackupStem, for Norrith's
// Overwrite and Erase as for these commands: false, with why, when it cannot.
bool SaveTableBackup(std::uint32_t cameraId, const std::string& label, const DefectTable& table,
                     const std::string& folder, std::string& path, std::string& error);

// The camera holds `current` and is about to hold `next`. When they hold the
// same entries, tells so, sets `unchanged` and saves nothing. Otherwise saves
// `current` as the backup (unless it is turned off or empty) and tells where.
// CTL_EXIT_SUCCESS, or CTL_EXIT_OUTPUT_FAILED after telling why the backup
// could not be saved: then nothing may change.
int BackUpBeforeChange(const ChosenCamera& camera, const DefectTable& current, const DefectTable& next,
                       const BackupChoice& backup, std::ostream& err, bool& unchanged);
