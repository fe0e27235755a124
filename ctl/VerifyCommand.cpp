// norrithctl verify ...: frames taken after the write with the camera's
// correction on, judged as find judges them, and every defect still visible
// compared with the table the camera holds (--camera) or a table file
// (--table with the camera's --limits).
#include <string>

#include "ctl/CameraChoice.h"
#include "ctl/CameraTableTransfers.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlInput.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"
#include "ctl/FindRequestSetup.h"
#include "defects/DefectTextParser.h"
#include "finder/FindRun.h"
#include "finder/VerifyRun.h"
#include "finder/frames/FrameFile.h"

static_assert(static_cast<int>(FIND_DEFECTS_REMAIN) == static_cast<int>(CTL_EXIT_DEFECTS_REMAIN),
              "verify's status is norrithctl's");

namespace {

// The table file, checked against the limits as Overwrite checks its lines.
int ReadTableFile(const ParsedArguments& parsed, CtlStreams& io, VerifyRequest& verify) {
  const std::string path = *parsed.Value(TABLE_OPTION);
  if (!verify.find.limits) {
    return UsageError(io, "verify",
                      std::string("The option ") + TABLE_OPTION.name + " needs " + LIMITS_OPTION.name + " " +
                          LIMITS_OPTION.value + ": the camera's limits check the table's lines.");
  }
  std::string text;
  if (!ReadInputText(path, io.in, io.err, text)) return CTL_EXIT_REFUSED_INPUT;
  DefectTextRefusal refusal;
  if (!ParseDefectText(text, *verify.find.limits, verify.table, refusal)) {
    TellMessage(io.err, DescribeTextRefusal(InputName(path), refusal, *verify.find.limits));
    return CTL_EXIT_REFUSED_INPUT;
  }
  verify.tableName = InputName(path);
  return CTL_EXIT_SUCCESS;
}

}  // namespace

int RunVerifyCommand(const ParsedArguments& parsed, CtlStreams& io, CameraLibrarySession& session) {
  FindOptions options;
  if (const int status = SetUpFindRequest(parsed, "verify", io, options)) return status;
  VerifyRequest verify;
  verify.find = std::move(options.request);
  verify.json = parsed.Has(JSON_OPTION);
  if (options.cameraId) {
    const CameraLibrary* library = nullptr;
    ChosenCamera camera;
    if (const int status = StartAndChooseCamera(session, options.cameraId, io.err, library, camera)) return status;
    if (const int status = ReadTableOrTell(*library, camera, io.err, verify.table)) return status;
    verify.find.limits = camera.limits;
    verify.tableName = CameraTableName(camera.cameraId);
  } else if (const int status = ReadTableFile(parsed, io, verify)) {
    return status;
  }
  return RunVerify(verify, &OpenFrameFile, io.out, io.err);
}
