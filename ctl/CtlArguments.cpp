#include "ctl/CtlArguments.h"

#include <algorithm>

std::optional<std::string> ParsedArguments::Value(const std::string& name) const {
  const auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

bool ParseArguments(const std::vector<std::string>& arguments, const std::vector<OptionRule>& options,
                    ParsedArguments& parsed, std::string& error) {
  parsed = ParsedArguments{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      parsed.positionals.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const auto rule = std::find_if(options.begin(), options.end(),
                                   [&](const OptionRule& r) { return argument == r.name; });
    if (rule == options.end()) {
      error = "Unknown option " + argument + ".";
      return false;
    }
    if (parsed.Has(argument)) {
      error = "The option " + argument + " is given twice.";
      return false;
    }
    std::string value;
    if (rule->takesValue) {
      if (i + 1 == arguments.size()) {
        error = "The option " + argument + " needs a value.";
        return false;
      }
      value = arguments[++i];
    }
    parsed.options.emplace(argument, value);
  }
  return true;
}

bool ParseCameraId(const std::string& text, std::uint32_t& id) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value == 0 || value > 0xFFFFFFFFull) return false;
  id = static_cast<std::uint32_t>(value);
  return true;
}

bool CameraIdText(const std::string& text, std::uint32_t& id, std::string& error) {
  if (ParseCameraId(text, id)) return true;
  error = "The camera id \"" + text + "\" is not a number from 1 to 4294967295.";
  return false;
}

bool CameraIdOption(const ParsedArguments& parsed, std::optional<std::uint32_t>& id, std::string& error) {
  id.reset();
  const std::optional<std::string> text = parsed.Value("--camera");
  if (!text) return true;
  std::uint32_t value = 0;
  if (!CameraIdText(*text, value, error)) return false;
  id = value;
  return true;
}
