/*
 * Sorts a subcommand's words into ParsedArguments and draws its usage line, both from one
 * CommandSyntax. ParseArguments makes a single pass over the words, then checks required options,
 * operands and combinations in that order, stopping at the first error. The order of the syntax's
 * options matters, because alternatives are recognised by standing next to each other. For the
 * usage, GroupText and OptionText call each other to nest options within options.
 */
#include "ctl/CtlArguments.h"

#include <algorithm>

namespace {

// Any longer word with a leading dash counts, so "-5" is read as an option and cannot be an
// option's value.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

bool Given(const ParsedArguments& parsed, const std::string& name) { return parsed.options.count(name) != 0; }

const OptionRule* RuleOf(const CommandSyntax& syntax, const std::string& name) {
  const auto rule =
      std::find_if(syntax.options.begin(), syntax.options.end(), [&](const OptionRule& r) { return name == r.name; });
  return rule == syntax.options.end() ? nullptr : &*rule;
}

// The refusal of a combination the rules forbid, if any.
bool CheckCombinations(const CommandSyntax& syntax, const ParsedArguments& parsed, std::string& error) {
  for (std::size_t i = 0; i < syntax.options.size(); ++i) {
    const OptionRule& rule = syntax.options[i];
    if (!Given(parsed, rule.name)) continue;
    if (rule.within != nullptr && !Given(parsed, rule.within)) {
      const OptionRule* outer = RuleOf(syntax, rule.within);
      std::string needed = rule.within;
      // Adds the value's name, so a --write that goes with --camera is told as needing "--camera
      // ID".
      if (outer != nullptr && outer->value != nullptr) needed += std::string(" ") + outer->value;
      error = std::string("The option ") + rule.name + " needs " + needed +
              (rule.withinWhy != nullptr ? std::string(": ") + rule.withinWhy : std::string()) + ".";
      return false;
    }
    if (rule.orPrevious && i > 0 && Given(parsed, syntax.options[i - 1].name)) {
      error =
          std::string("The options ") + syntax.options[i - 1].name + " and " + rule.name + " cannot be used together.";
      return false;
    }
  }
  return true;
}

// The option as the usage shows it, with what is shown within it.
std::string OptionText(const CommandSyntax& syntax, std::size_t index);

// The options from `index` that are alternatives to one another, in brackets
// unless required; `index` moves past them.
std::string GroupText(const CommandSyntax& syntax, std::size_t& index) {
  std::string text = OptionText(syntax, index);
  // Read before the loop moves `index`: the first option of a group decides whether the whole
  // group is required.
  const bool required = syntax.options[index].whenMissing != nullptr;
  while (index + 1 < syntax.options.size() && syntax.options[index + 1].orPrevious) {
    // `index` stops on the group's last option, so the caller's own ++ steps to the next group.
    text += " | " + OptionText(syntax, ++index);
  }
  return required ? text : "[" + text + "]";
}

std::string OptionText(const CommandSyntax& syntax, std::size_t index) {
  const OptionRule& rule = syntax.options[index];
  std::string text = rule.name;
  if (rule.value != nullptr) text += std::string(" ") + rule.value + (rule.several ? "..." : "");
  for (std::size_t i = 0; i < syntax.options.size(); ++i) {
    const char* within = syntax.options[i].within;
    // Alternatives are skipped here because GroupText draws them with the first of their group.
    // The recursion ends only if no option is, through `within`, inside itself.
    if (within != nullptr && std::string(within) == rule.name && !syntax.options[i].orPrevious) {
      text += " " + GroupText(syntax, i);
    }
  }
  return text;
}

}  // namespace

std::optional<std::string> ParsedArguments::Value(const OptionRule& option) const {
  const auto it = options.find(option.name);
  // A flag that was given has an empty list of values, so it yields none just as an absent option
  // does; Has tells the two apart.
  if (it == options.end() || it->second.empty() || it->second.front().empty()) return std::nullopt;
  return it->second.front().front();
}

std::vector<std::string> ParsedArguments::Values(const OptionRule& option) const {
  std::vector<std::string> values;
  for (const std::vector<std::string>& given : Occurrences(option))
    values.insert(values.end(), given.begin(), given.end());
  return values;
}

std::vector<std::vector<std::string>> ParsedArguments::Occurrences(const OptionRule& option) const {
  const auto it = options.find(option.name);
  return it == options.end() ? std::vector<std::vector<std::string>>() : it->second;
}

bool ParseArguments(const std::vector<std::string>& arguments, const CommandSyntax& syntax, ParsedArguments& parsed,
                    std::string& error) {
  parsed = ParsedArguments{};
  parsed.words = arguments;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (optionsEnded || !IsOption(word)) {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionRule* rule = RuleOf(syntax, word);
    if (rule == nullptr) {
      error = "Unknown option " + word + ".";
      return false;
    }
    if (Given(parsed, word) && !rule->several) {
      error = "The option " + word + " is given twice.";
      return false;
    }
    // Each occurrence opens its own list, and a flag's stays empty but still marks it as given.
    // "--dark a b --dark c" is kept as {a, b} and {c}, which Values joins to a, b, c.
    std::vector<std::string>& values = parsed.options[word].emplace_back();
    if (rule->value == nullptr) continue;
    // A word that ends the values is left for the outer loop. "--" ends them too, so in "--dark a
    // -- b" the b is an operand.
    while (i + 1 < arguments.size() && !arguments[i + 1].empty() && !IsOption(arguments[i + 1])) {
      values.push_back(arguments[++i]);
      if (!rule->several) break;
    }
    if (values.empty()) {
      error = "The option " + word + " needs a value.";
      return false;
    }
  }
  for (std::size_t i = 0; i < syntax.options.size(); ++i) {
    const OptionRule& rule = syntax.options[i];
    if (rule.whenMissing == nullptr || Given(parsed, rule.name)) continue;
    // A required option's alternative stands in for it.
    bool alternative = false;
    // Looks only at the unbroken run of alternatives right after the required option; one placed
    // elsewhere in the syntax would not stand in for it.
    for (std::size_t j = i + 1; j < syntax.options.size() && syntax.options[j].orPrevious; ++j)
      alternative = alternative || Given(parsed, syntax.options[j].name);
    if (alternative) continue;
    error = rule.whenMissing;
    return false;
  }
  // Only unwanted operands are refused here. Where the syntax names operands, their number is not
  // checked.
  if (*syntax.operands == '\0' && !parsed.operands.empty()) {
    error = "Unexpected argument " + parsed.operands.front() + ".";
    return false;
  }
  return CheckCombinations(syntax, parsed, error);
}

std::string Synopsis(const char* command, const CommandSyntax& syntax) {
  std::string text = command;
  for (std::size_t i = 0; i < syntax.options.size(); ++i) {
    // An option within another is left out here, since OptionText draws it inside its outer
    // option.
    if (syntax.options[i].within == nullptr) text += " " + GroupText(syntax, i);
  }
  if (*syntax.operands != '\0') text += std::string(" ") + syntax.operands;
  return text;
}

bool ParseCameraId(const std::string& text, std::uint32_t& id) {
  // Ten digits are enough for 4294967295, and even 9999999999 fits in 64 bits, so the sum cannot
  // overflow before the range check. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // On refusal `id` keeps its former value.
  if (value == 0 || value > 0xFFFFFFFFull) return false;
  id = static_cast<std::uint32_t>(value);
  return true;
}
