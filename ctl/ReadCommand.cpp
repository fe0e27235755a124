// norrithctl read [--camera ID] [-o FILE]: the camera's table in the text
// form, exactly as the dialog's Read fills its box.
#include <fstream>
#include <ostream>

#include "ctl/CameraChoice.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlOutput.h"
#include "ctl/TableSteps.h"
#include "defects/DefectListText.h"

int RunReadCommand(const std::vector<std::string>& arguments, CtlStreams& io, CameraLibraryAccess& libraryAccess) {
  ParsedArguments parsed;
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!ParseArguments(arguments, {{"--camera", true}, {"-o", true}}, parsed, error) ||
      !CameraIdOption(parsed, cameraId, error)) {
    return UsageError(io, "read", error);
  }
  if (!parsed.positionals.empty()) return UsageError(io, "read", "Unexpected argument " + parsed.positionals[0] + ".");

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  if (const int status = StartAndChooseCamera(libraryAccess, cameraId, io.err, library, camera)) return status;
  DefectTable table;
  if (const int status = ReadCameraTable(*library, camera, io.err, table)) return status;

  // The file is made only once the table is read: a failed read leaves none.
  const std::string text = FormatDefectList(table);
  const std::optional<std::string> path = parsed.Value("-o");
  if (!path || *path == "-") {
    io.out << text;
    io.out.flush();
    return CTL_EXIT_SUCCESS;
  }
  std::ofstream file(*path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    Tell(io.err, "Cannot write " + *path + ".");
    return CTL_EXIT_USAGE;
  }
  return CTL_EXIT_SUCCESS;
}
