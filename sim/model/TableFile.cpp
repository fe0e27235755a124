/*
 * Builds table file names and paths by string work alone, without looking at the disk. A path is
 * cut after its last slash of either kind; the name half gives the table's name, the folder half
 * its place.
 */
#include "sim/model/TableFile.h"

#include "sim/model/SimDescription.h"

namespace {

std::size_t FileNameStart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string DefaultTableFileName(const std::string& descriptionPath, std::uint32_t cameraId) {
  std::string name = descriptionPath.substr(FileNameStart(descriptionPath));
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes, and a leading dot stays: "a.b.txt" gives "a.b", while ".cameras"
  // is kept whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".table-" + std::to_string(cameraId) + ".txt";
}

std::string FreeTableFileName(const std::string& descriptionPath, std::uint32_t cameraId,
                              const SimDescription& description) {
  const std::string base = DefaultTableFileName(descriptionPath, cameraId);
  const auto named = [&description](const std::string& name) {
    for (const SimCameraDescription& camera : description.cameras)
      if (camera.tableFile == name) return true;
    return false;
  };
  // Cutting 4 characters relies on the default name ending in ".txt": "cameras.table-3.txt"
  // becomes "cameras.table-3-2.txt".
  std::string name = base;
  for (int suffix = 2; named(name); ++suffix)
    name = base.substr(0, base.size() - 4) + "-" + std::to_string(suffix) + ".txt";
  return name;
}

std::string TableFilePath(const std::string& descriptionPath, const std::string& tableFile) {
  return descriptionPath.substr(0, FileNameStart(descriptionPath)) + tableFile;
}
