// The tree of a version resource: each node is a key, a binary or text value
// and child nodes (VS_VERSIONINFO, StringFileInfo, string tables, entries).
#pragma once

#include "ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VersionNode {
  std::string key;
  bool isText = false;
  std::vector<uint8_t> value;
  std::vector<VersionNode> children;

  const VersionNode* child(const std::string& name) const;
  // A text value up to its terminating NUL, narrowed like ByteReader does.
  std::string text() const;
};

// False when a node's length or value runs past its parent or the resource.
bool ParseVersionInfo(const uint8_t* data, size_t size, VersionNode& root);
