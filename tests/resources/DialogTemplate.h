// Decoded extended dialog template (DLGTEMPLATEEX with DLGITEMTEMPLATEEX items).
#pragma once

#include "ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DialogItem {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  int32_t id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  uint16_t extraCount = 0;
};

struct DialogTemplate {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  uint16_t itemCount = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::string title;
  bool hasFont = false;
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::string typeface;
  std::vector<DialogItem> items;
};

// False for a classic (non-extended) template and for any truncated field.
bool ParseDialogTemplateEx(const uint8_t* data, size_t size, DialogTemplate& out);
