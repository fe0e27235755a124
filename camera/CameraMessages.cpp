/*
 * Turns camera counts, labels, write statuses and check outcomes into fixed user texts, without
 * calling the library.
 */
#include "camera/CameraMessages.h"

const char* WriteFailureText(std::uint32_t status) {
  return status == STATUS_FORMAT_REFUSED ? WRITE_REFUSED_TEXT : COMMUNICATION_FAILURE_TEXT;
}

std::string CameraCountText(std::uint32_t count) {
  // 0 gives "0 cameras found." and 2 gives "2 cameras found.  Too many."; 1 keeps the plural too.
  return std::to_string(count) + " cameras found." + (count > 1 ? "  Too many." : "");
}

std::string CameraFoundText(const std::string& label) { return label + " found.\n"; }

const char* CameraCheckText(CameraCheck check) {
  switch (check) {
    case CameraCheck::Locked:
      return "Another program has locked this camera.";
    case CameraCheck::Unreachable:
      return "Failed to communicate with the camera.";
    case CameraCheck::NoDefectCorrection:
      return "This camera does not have defect correction.";
    case CameraCheck::Ready:
      break;
  }
  return "";
}
