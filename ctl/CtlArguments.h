// The arguments after a subcommand: options, each at most once, and
// positional arguments. "-" alone is positional (standard input or output);
// "--" ends the options.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct OptionRule {
  const char* name;  // with its dashes: "--camera", "-o"
  bool takesValue;
};

struct ParsedArguments {
  std::map<std::string, std::string> options;  // flags map to ""
  std::vector<std::string> positionals;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  // The option's value, or none when it was not given.
  std::optional<std::string> Value(const std::string& name) const;
};

// False, with a one-line `error`, for an unknown option, a missing value or
// an option given twice.
bool ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionRule>& options,
                    ParsedArguments& parsed, std::string& error);

// A camera id as `cameras` lists it: decimal, 1 to 4294967295.
bool ParseCameraId(const std::string& text, std::uint32_t& id);
// ParseCameraId, with the one-line `error` for a bad id.
bool CameraIdText(const std::string& text, std::uint32_t& id, std::string& error);

// The --camera option's id, when given. False, with `error`, for a bad id.
bool CameraIdOption(const ParsedArguments& parsed, std::optional<std::uint32_t>& id, std::string& error);
