// The arguments after a subcommand, read by one set of rules for every
// subcommand, and the usage drawn from the same table:
// - a word that begins with "-" and is more than "-" is an option; each
//   option is given at most once, except one that takes several values;
// - "-" alone is an operand or a value: standard input or output;
// - "--" ends the options: every word after it is an operand;
// - an option's value is the next word, which must be neither empty nor an
//   option; an option of several values takes every word up to the next option;
// - an option shown within another's brackets is refused without it, and two
//   options shown as alternatives ("[A | B]") are refused together.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct OptionRule {
  const char* name;                   // with its dashes: "--camera", "-o"
  const char* value = nullptr;        // its value's name in the usage ("ID"); none for a flag
  bool several = false;               // one or more values; may be given again to add more
  const char* whenMissing = nullptr;  // set for a required option: the error without it
  const char* within = nullptr;       // the option it goes with, and inside whose brackets it is shown
  const char* withinWhy = nullptr;    // why it needs that option, for the refusal
  bool orPrevious = false;            // an alternative to the option before it: never both
};

struct CommandSyntax {
  std::vector<OptionRule> options;  // in the order the usage shows them
  const char* operands = "";        // the operands as the usage shows them; "" when none are taken
};

struct ParsedArguments {
  // Each option given, with each time it was given and that time's values
  // (none for a flag): a repeated option's values stay apart.
  std::map<std::string, std::vector<std::vector<std::string>>> options;
  std::vector<std::string> operands;
  std::vector<std::string> words;  // every word as given, for a record of the command line

  // Looked up by the option's own entry in the command's syntax, never by a typed name.
  bool Has(const OptionRule& option) const { return options.count(option.name) != 0; }
  // The option's value, or none when it was not given.
  std::optional<std::string> Value(const OptionRule& option) const;
  // Every value of the option, in order; none when it was not given.
  std::vector<std::string> Values(const OptionRule& option) const;
  // The values of each time the option was given, in order.
  std::vector<std::vector<std::string>> Occurrences(const OptionRule& option) const;
};

// False, with a one-line `error`, for an unknown option, a missing value, an
// option given twice, a required option left out, or an operand where the
// command takes none.
bool ParseArguments(const std::vector<std::string>& arguments, const CommandSyntax& syntax, ParsedArguments& parsed,
                    std::string& error);

// "NAME --dark FILE... [--flat FILE...] [--camera ID [--write]] [A | B] OPERANDS":
// required options bare, the others in brackets, each within the option it
// goes with, alternatives in one pair of brackets.
std::string Synopsis(const char* command, const CommandSyntax& syntax);

// A camera id as `cameras` lists it: decimal, 1 to 4294967295.
bool ParseCameraId(const std::string& text, std::uint32_t& id);
