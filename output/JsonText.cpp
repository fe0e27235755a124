#include "output/JsonText.h"

#include <cstdio>

std::string JsonString(const std::string& text, JsonBytes bytes) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte == 0x7F || (byte > 0x7F && bytes == JsonBytes::Latin1)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}
