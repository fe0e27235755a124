// norrithctl read [--camera ID] [-o FILE]: the camera's table in the text
// form, exactly as the dialog's Read fills its box.

#include "ctl/CameraChoice.h"
#include "ctl/CameraTableTransfers.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"
#include "defects/DefectListText.h"
#include "output/OutputFiles.h"

int RunReadCommand(const ParsedArguments& parsed, CtlStreams& io, CameraLibrarySession& session) {
  std::string error;
  std::optional<std::uint32_t> cameraId;
  if (!CameraIdOption(parsed, cameraId, error)) return UsageError(io, "read", error);

  const CameraLibrary* library = nullptr;
  ChosenCamera camera;
  if (const int status = StartAndChooseCamera(session, cameraId, io.err, library, camera)) return status;
  DefectTable table;
  if (const int status = ReadTableOrTell(*library, camera, io.err, table)) return status;

  // The file is made only once the table is read: a failed read leaves none.
  const std::string path = parsed.Value(OUTPUT_OPTION).value_or(STANDARD_OUTPUT_PATH);
  if (!WriteOutputs({{path, FormatDefectList(table)}}, io.out, error)) {
    TellMessage(io.err, error);
    return CTL_EXIT_OUTPUT_FAILED;
  }
  return CTL_EXIT_SUCCESS;
}
