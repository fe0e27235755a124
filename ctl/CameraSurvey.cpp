/*
 * Reads a listed camera into a CameraSurvey and renders surveys as tab-separated lines or as a
 * JSON array. SurveyCamera keeps the state LookAtCamera finds and, when that left an open handle,
 * adds four register values. A failed read becomes an empty optional, which the two formatters
 * turn into "-" or null.
 */
#include "ctl/CameraSurvey.h"

#include <cstdio>

#include "camera/CameraListing.h"
#include "output/JsonText.h"

namespace {

// Results end their lines in CR LF, as the dialog's edit box holds them.
constexpr char CTL_LINE_END[] = "\r\n";

std::optional<std::uint32_t> Register(const CameraLibrary& library, CameraHandle camera, std::uint32_t address) {
  std::uint32_t value = 0;
  if (library.ReadRegister(camera, address, value) != STATUS_OK) return std::nullopt;
  return value;
}

std::string TextValue(const std::optional<std::uint32_t>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

std::string JsonValue(const std::optional<std::uint32_t>& value) {
  return value ? std::to_string(*value) : std::string("null");
}

// A label keeps its line and its fields: control characters become blanks.
std::string TextLabel(const std::string& label) {
  std::string text = label;
  for (char& c : text) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed, compare below
    // 0x20 and be blanked. Tabs must go because they separate the fields.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace

CameraSurvey SurveyCamera(const CameraLibrary& library, const CameraInfoRecord& record) {
  CameraSurvey survey;
  survey.cameraId = record.cameraId;
  survey.label = CameraLabel(record);
  UniqueCameraHandle camera;
  survey.state = LookAtCamera(library, record, true, camera);
  // Without a handle the four values stay empty, and the state alone tells why.
  if (!camera) return survey;
  survey.width = Register(library, camera.Get(), REG_SENSOR_WIDTH);
  survey.height = Register(library, camera.Get(), REG_SENSOR_HEIGHT);
  survey.capacity = Register(library, camera.Get(), REG_DEFECT_CAPACITY);
  survey.count = Register(library, camera.Get(), REG_DEFECT_COUNT);
  return survey;
}

const char* CameraStateWord(CameraCheck state) {
  switch (state) {
    case CameraCheck::Ready:
      return "ready";
    case CameraCheck::Locked:
      return "locked by another program";
    case CameraCheck::NoDefectCorrection:
      return "no defect correction";
    case CameraCheck::Unreachable:
      // Leaves the switch for the last return, which also gives a word to a value outside the
      // enumerators.
      break;
  }
  return "cannot be opened";
}

std::string FormatSurveyText(const std::vector<CameraSurvey>& cameras) {
  std::string text;
  for (const CameraSurvey& c : cameras) {
    text += std::to_string(c.cameraId) + '\t' + TextLabel(c.label) + '\t' + TextValue(c.width) + '\t' +
            TextValue(c.height) + '\t' + TextValue(c.capacity) + '\t' + TextValue(c.count) + '\t' +
            CameraStateWord(c.state) + CTL_LINE_END;
  }
  return text;
}

std::string FormatSurveyJson(const std::vector<CameraSurvey>& cameras) {
  std::string json = "[";
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const CameraSurvey& c = cameras[i];
    // The separator goes before each object, so no comma follows the last one. Two cameras give
    // "[", break, object, comma, break, object, break, "]"; an empty list gives "[]" on one line.
    json += i == 0 ? CTL_LINE_END : std::string(",") + CTL_LINE_END;
    json += "  {\"id\": " + std::to_string(c.cameraId) + ", \"label\": " + JsonString(c.label, JsonBytes::Latin1) +
            ", \"width\": " + JsonValue(c.width) + ", \"height\": " + JsonValue(c.height) +
            ", \"capacity\": " + JsonValue(c.capacity) + ", \"count\": " + JsonValue(c.count) +
            ", \"state\": " + JsonString(CameraStateWord(c.state), JsonBytes::Latin1) + "}";
  }
  if (!cameras.empty()) json += CTL_LINE_END;
  return json + "]" + CTL_LINE_END;
}
