/*
 * Parses a version resource recursively into a tree that owns copies of its values, which can then
 * be searched by key. Each node must fit inside its parent's end, and the root inside the buffer.
 */
#include "VersionInfo.h"

namespace {

bool ParseNode(ByteReader& in, size_t limit, VersionNode& node) {
  in.alignTo4();
  const size_t start = in.offset();
  uint16_t length = 0, valueLength = 0, type = 0;
  if (!in.u16(length) || !in.u16(valueLength) || !in.u16(type) || type > 1) return false;
  // The length counts from the node's first byte and includes its header, key, value and children.
  const size_t end = start + length;
  if (end > limit || !in.wideString(node.key) || in.offset() > end) return false;
  in.alignTo4();
  node.isText = type == 1;
  // Text values count UTF-16 units, binary values count bytes.
  const size_t valueBytes = node.isText ? valueLength * size_t{2} : valueLength;
  if (in.offset() + valueBytes > end) return false;
  node.value.assign(in.at(in.offset()), in.at(in.offset()) + valueBytes);
  in.skip(valueBytes);
  for (;;) {
    in.alignTo4();
    // Padding after the last child may carry the offset past the end, hence >= and not ==.
    if (in.offset() >= end) break;
    VersionNode child;
    if (!ParseNode(in, end, child)) return false;
    node.children.push_back(std::move(child));
  }
  return true;
}

}  // namespace

const VersionNode* VersionNode::child(const std::string& name) const {
  for (const VersionNode& c : children) {
    if (c.key == name) return &c;
  }
  return nullptr;
}

std::string VersionNode::text() const {
  std::string out;
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    const uint16_t unit = static_cast<uint16_t>(value[i] | (value[i + 1] << 8));
    if (unit == 0) break;
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return out;
}

bool ParseVersionInfo(const uint8_t* data, size_t size, VersionNode& root) {
  ByteReader in(data, size);
  return ParseNode(in, size, root);
}
