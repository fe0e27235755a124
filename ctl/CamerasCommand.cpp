// norrithctl cameras [--json]: every listed camera with its registers and state.
#include <ostream>

#include "camera/CameraMessages.h"
#include "ctl/CameraChoice.h"
#include "ctl/CameraSurvey.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlExit.h"
#include "ctl/CtlMessage.h"
#include "ctl/CtlOptions.h"
#include "output/OutputFiles.h"

// A library that does not start and a listing that fails both end in CTL_EXIT_NO_CAMERA, already
// told by the helpers.
int RunCamerasCommand(const ParsedArguments& parsed, CtlStreams& io, CameraLibrarySession& session) {
  const CameraLibrary* library = StartOrTell(session, io.err);
  if (library == nullptr) return CTL_EXIT_NO_CAMERA;
  std::vector<CameraInfoRecord> records;
  if (!ListCamerasOrTell(*library, io.err, records)) return CTL_EXIT_NO_CAMERA;
  // An empty list is no failure: the message goes to `err` and an empty result is still written,
  // "[]" with --json.
  if (records.empty()) TellMessage(io.err, CameraCountText(0));

  std::vector<CameraSurvey> cameras;
  // A camera that cannot be opened still gets its row, and the command still succeeds.
  for (const CameraInfoRecord& record : records) cameras.push_back(SurveyCamera(*library, record));
  std::string error;
  if (!WriteStandardOutput(io.out, parsed.Has(JSON_OPTION) ? FormatSurveyJson(cameras) : FormatSurveyText(cameras),
                           error)) {
    TellMessage(io.err, error);
    return CTL_EXIT_OUTPUT_FAILED;
  }
  return CTL_EXIT_SUCCESS;
}
