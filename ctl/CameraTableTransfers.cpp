/*
 * Moves a defect table to or from a chosen camera, telling each failure and turning it into an
 * exit status. Writing and erasing work in two steps: the change is made through a control handle,
 * then, if asked, the camera is opened anew with observe access and checked. A write is checked by
 * comparing whole tables, an erase by the entry count alone.
 */
#include "ctl/CameraTableTransfers.h"

#include "camera/CameraMessages.h"
#include "camera/CameraTable.h"
#include "camera/DefectTableImage.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "defects/DefectListText.h"

namespace {

// The entry as its text line, without the line break.
std::string Quoted(const DefectEntry& entry) {
  std::string line = FormatDefectLine(entry);
  // Drops the two characters of the line break; the subtraction relies on the line having at least
  // those two.
  line.resize(line.size() - 2);
  return "\"" + line + "\"";
}

int Unreachable(const ChosenCamera& camera, std::ostream& err) {
  TellMessage(err, CameraPrefix(camera.cameraId) + COMMUNICATION_FAILURE_TEXT);
  return CTL_EXIT_UNREACHABLE;
}

}  // namespace

int ReadTableOrTell(const CameraLibrary& library, const ChosenCamera& camera, std::ostream& err, DefectTable& table) {
  UniqueCameraHandle handle;
  return ReadCameraTable(library, camera.cameraId, handle, table) ? CTL_EXIT_SUCCESS : Unreachable(camera, err);
}

std::string FirstTableDifference(const DefectTable& written, const DefectTable& readBack) {
  auto w = written.begin();
  auto r = readBack.begin();
  // Walks both tables in step and moves on only when neither has ended, so an iterator is never
  // dereferenced or advanced at its end. With A, B, C written and A, C read back, entry 2 is told
  // as written B, holding C; the later shift is not told.
  for (std::size_t number = 1;; ++number, ++w, ++r) {
    const bool writtenEnds = w == written.end();
    const bool readEnds = r == readBack.end();
    if (writtenEnds && readEnds) return std::string();
    const std::string where = "the read-back differs at entry " + std::to_string(number) + ": ";
    if (readEnds) return where + "written " + Quoted(w->second) + ", the camera holds no more entries.";
    if (writtenEnds) return where + "nothing more was written, the camera holds " + Quoted(r->second) + ".";
    if (w->second != r->second) {
      return where + "written " + Quoted(w->second) + ", the camera holds " + Quoted(r->second) + ".";
    }
  }
}

int WriteTableVerified(const CameraLibrary& library, const ChosenCamera& camera, const DefectTable& table, bool verify,
                       std::ostream& err) {
  // Returns before the camera is opened, so entries it already holds stay; EraseTableVerified is
  // what empties a camera.
  if (table.Empty()) {
    TellMessage(err, CameraPrefix(camera.cameraId) + "the table is empty: nothing written.");
    return CTL_EXIT_SUCCESS;
  }
  {
    // The block ends the control handle's life before the read-back opens the same camera.
    UniqueCameraHandle handle;
    if (library.OpenCamera(camera.cameraId, AccessControl, handle) != STATUS_OK) return Unreachable(camera, err);
    const std::uint32_t status = WriteDefectTable(library, handle.Get(), table);
    if (status != STATUS_OK) {
      TellMessage(err, CameraPrefix(camera.cameraId) + WriteFailureText(status));
      // A refused format is blamed on the data; any other failure status counts as an unreachable
      // camera.
      return status == STATUS_FORMAT_REFUSED ? CTL_EXIT_DATA_REFUSED : CTL_EXIT_UNREACHABLE;
    }
  }
  const std::string written = CameraPrefix(camera.cameraId) + "the table of " + std::to_string(table.Count()) +
                              (table.Count() == 1 ? " entry" : " entries") + " was written";
  if (!verify) {
    TellMessage(err, written + "; it was not read back.");
    return CTL_EXIT_SUCCESS;
  }

  DefectTable readBack;
  // A nonzero status has already been told on `err`, so it is only passed on.
  if (const int status = ReadTableOrTell(library, camera, err, readBack)) return status;
  const std::string difference = FirstTableDifference(table, readBack);
  if (!difference.empty()) {
    TellMessage(err, CameraPrefix(camera.cameraId) + difference);
    return CTL_EXIT_VERIFY_FAILED;
  }
  TellMessage(err, written + " and read back equal.");
  return CTL_EXIT_SUCCESS;
}

int EraseTableVerified(const CameraLibrary& library, const ChosenCamera& camera, bool verify, std::ostream& err) {
  {
    UniqueCameraHandle handle;
    if (library.OpenCamera(camera.cameraId, AccessControl, handle) != STATUS_OK) return Unreachable(camera, err);
    if (!EraseDefectTable(library, handle.Get())) return Unreachable(camera, err);
  }
  // Unlike a write, a successful erase tells nothing, whether checked or not.
  if (!verify) return CTL_EXIT_SUCCESS;

  UniqueCameraHandle handle;
  if (library.OpenCamera(camera.cameraId, AccessObserve, handle) != STATUS_OK) return Unreachable(camera, err);
  std::uint32_t count = 0;
  if (library.ReadRegister(handle.Get(), REG_DEFECT_COUNT, count) != STATUS_OK) return Unreachable(camera, err);
  if (count != 0) {
    TellMessage(err, CameraPrefix(camera.cameraId) + "the read-back differs: the camera still holds " +
                         std::to_string(count) + " entries.");
    return CTL_EXIT_VERIFY_FAILED;
  }
  return CTL_EXIT_SUCCESS;
}
