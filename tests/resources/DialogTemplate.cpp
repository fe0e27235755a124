/*
 * Decodes an extended dialog template in one forward pass: the header, the optional font block,
 * then as many items as the header announced. Each field's position depends on the ones before it,
 * so the reads must keep this order, and a failure can leave the output partly filled.
 */
#include "DialogTemplate.h"

namespace {

constexpr uint32_t K_SET_FONT = 0x40;  // DS_SETFONT, also part of DS_SHELLFONT

bool ParseItem(ByteReader& in, DialogItem& item) {
  uint32_t id = 0;
  // Items start on 32-bit boundaries, and the strings before them have varying lengths.
  in.alignTo4();
  if (!in.u32(item.helpId) || !in.u32(item.exStyle) || !in.u32(item.style) || !in.i16(item.x) || !in.i16(item.y) ||
      !in.i16(item.cx) || !in.i16(item.cy) || !in.u32(id) || !in.nameOrOrdinal(item.windowClass) ||
      !in.nameOrOrdinal(item.title) || !in.u16(item.extraCount))
    return false;
  item.id = static_cast<int32_t>(id);
  return in.skip(item.extraCount);
}

}  // namespace

bool ParseDialogTemplateEx(const uint8_t* data, size_t size, DialogTemplate& out) {
  ByteReader in(data, size);
  uint16_t version = 0, signature = 0;
  if (!in.u16(version) || !in.u16(signature) || version != 1 || signature != 0xFFFF) return false;
  if (!in.u32(out.helpId) || !in.u32(out.exStyle) || !in.u32(out.style) || !in.u16(out.itemCount) || !in.i16(out.x) ||
      !in.i16(out.y) || !in.i16(out.cx) || !in.i16(out.cy) || !in.nameOrOrdinal(out.menu) ||
      !in.nameOrOrdinal(out.windowClass) || !in.wideString(out.title))
    return false;
  // The font fields are present only when this style bit is set; reading them otherwise would
  // consume item data.
  out.hasFont = (out.style & K_SET_FONT) != 0;
  if (out.hasFont && (!in.u16(out.pointSize) || !in.u16(out.weight) || !in.u8(out.italic) || !in.u8(out.charset) ||
                      !in.wideString(out.typeface)))
    return false;
  out.items.assign(out.itemCount, DialogItem{});
  for (DialogItem& item : out.items) {
    if (!ParseItem(in, item)) return false;
  }
  return true;
}
