/*
 * Saves the table a camera holds as a text file before another replaces it, and tells the caller
 * whether to go on. The two tables are compared first, then the folder is settled, then the file
 * is saved, so an unchanged or empty table leaves no file. File names join the camera's id, a
 * cleaned label and a UTC time with milliseconds. A status other than success means that the
 * caller must not write.
 */
#include "ctl/TableBackup.h"

#include <cstdlib>
#include <ctime>

#include "ctl/CameraTableTransfers.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"
#include "defects/DefectListText.h"
#include "output/FileSystem.h"
#include "output/OutputFiles.h"
#include "output/UtcTime.h"

namespace {

constexpr std::size_t MAX_LABEL_LENGTH = 40;

// Printable ASCII but what Windows forbids in a name; the rest becomes "_".
std::string SafeLabel(const std::string& label) {
  std::string safe;
  for (const char c : label.substr(0, MAX_LABEL_LENGTH)) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool forbidden = u < 32 || u > 126 || std::string("<>:\"/\\|?*").find(c) != std::string::npos;
    safe += forbidden ? '_' : c;
  }
  // Windows drops a trailing dot or blank from a name.
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  while (!safe.empty() && safe.front() == ' ') safe.erase(safe.begin());
  // A label of nothing but dots and blanks is empty by now; the fallback keeps the middle part of
  // the file name filled.
  return safe.empty() ? "camera" : safe;
}

}  // namespace

bool DefaultBackupFolder(std::string& folder) {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || *local == '\0') return false;
  folder = JoinPath(JoinPath(local, "Norrith"), "backups");
  return true;
}

bool SaveTableBackup(std::uint32_t cameraId, const std::string& label, const DefectTable& table,
                     const std::string& folder, std::string& path, std::string& error) {
  return SaveNewFile(folder, BackupStem(cameraId, label, std::chrono::system_clock::now()), ".txt",
                     FormatDefectList(table), path, error);
}

std::string BackupStem(std::uint32_t cameraId, const std::string& label, std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const long long millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  const std::string time = FormatUtc(seconds, "%Y%m%dT%H%M%S");
  char fraction[8];
  // The remainder is negative for times before 1970; adding 1000 brings it back into range, so
  // -250 prints as ".750Z".
  std::snprintf(fraction, sizeof fraction, ".%03lldZ", millis < 0 ? millis + 1000 : millis);
  return std::to_string(cameraId) + "_" + SafeLabel(label) + "_" + time + fraction;
}

int BackUpBeforeChange(const ChosenCamera& camera, const DefectTable& current, const DefectTable& next,
                       const BackupChoice& backup, std::ostream& err, bool& unchanged) {
  // Set before any return, so a caller that gets success can look here to learn whether there is
  // anything to write.
  unchanged = FirstTableDifference(next, current).empty();
  if (unchanged) {
    TellMessage(
        err, CameraPrefix(camera.cameraId) + (next.Empty() ? "the table is empty already: nothing erased."
                                                           : "the camera holds this table already: nothing written."));
    return CTL_EXIT_SUCCESS;
  }
  // An empty table has nothing to lose: erase undoes what comes.
  if (!backup.enabled || current.Empty()) return CTL_EXIT_SUCCESS;
  std::string folder = backup.folder;
  // The default is looked up only when no folder was chosen, so --backup-dir works without
  // LOCALAPPDATA.
  if (folder.empty() && !DefaultBackupFolder(folder)) {
    TellMessage(err, CameraPrefix(camera.cameraId) + "no backup folder: LOCALAPPDATA is not set. Name one with " +
                         BACKUP_FOLDER_OPTION.name + " " + BACKUP_FOLDER_OPTION.value + ", or skip the backup with " +
                         NO_BACKUP_OPTION.name + ". Nothing written.");
    return CTL_EXIT_OUTPUT_FAILED;
  }
  std::string path, error;
  if (!SaveTableBackup(camera.cameraId, camera.label, current, folder, path, error)) {
    TellMessage(err, CameraPrefix(camera.cameraId) + "the backup of its table could not be saved: " + error +
                         ". Nothing written.");
    return CTL_EXIT_OUTPUT_FAILED;
  }
  TellMessage(err, CameraPrefix(camera.cameraId) + "its table was saved to " + path + ".");
  return CTL_EXIT_SUCCESS;
}

BackupChoice BackupChoiceOf(const ParsedArguments& parsed) {
  return BackupChoice{!parsed.Has(NO_BACKUP_OPTION), parsed.Value(BACKUP_FOLDER_OPTION).value_or("")};
}
