// A small strict JSON reader for tests (RFC 8259): one value, no trailing
// commas, no comments, no leading zeros, no raw control characters, no
// duplicate keys, nothing after the value but white space.
#pragma once

#include <map>
#include <string>
#include <vector>

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a number's literal, or a string's decoded bytes (UTF-8)
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
};

// False, with `error` saying where and why, for anything that is not JSON.
bool ParseStrictJson(const std::string& document, JsonValue& value, std::string& error);
