/*
 * Reads the --camera value into an optional id: absence succeeds with the id empty, and text
 * ParseCameraId rejects fails with a message.
 */
#include "ctl/CtlOptions.h"

bool CameraIdOption(const ParsedArguments& parsed, std::optional<std::uint32_t>& id, std::string& error) {
  id.reset();
  const std::optional<std::string> text = parsed.Value(CAMERA_OPTION);
  if (!text) return true;
  std::uint32_t value = 0;
  if (!ParseCameraId(*text, value)) {
    error = "The camera id \"" + *text + "\" is not a number from 1 to 4294967295.";
    return false;
  }
  id = value;
  return true;
}
