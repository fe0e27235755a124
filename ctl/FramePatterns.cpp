/*
 * Replaces wildcard arguments by the files they match, so the later code sees plain paths.
 * Arguments keep their order, and only the matches of one pattern are sorted among themselves.
 */
#include "ctl/FramePatterns.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error);
}

// Case is ignored first, and the exact bytes decide only between names that differ in case alone.
// "A.raw" thus comes before "a.raw", whatever order the folder lists them in.
bool ByName(const std::string& a, const std::string& b) {
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [](char x, char y) { return Folded(x) < Folded(y); });
  const bool more = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                 [](char x, char y) { return Folded(x) < Folded(y); });
  return less || (!more && a < b);
}

}  // namespace

bool NameMatches(const std::string& pattern, const std::string& name) {
  // Greedy with one back-track point: the last '*' seen.
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing; its place and the name's position are kept for a retry.
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      // On a mismatch the last star takes one character more. With "*ab" and "aab", the second "a"
      // fails against "b", so the star takes the first "a" and the rest matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Any pattern left over, other than stars, would need characters the name no longer has.
  return p == pattern.size();
}

bool ExpandFramePatterns(const std::string& option, std::vector<std::string>& paths, std::string& error) {
  std::vector<std::string> expanded;
  for (const std::string& argument : paths) {
    // A file whose real name holds a wildcard character is taken literally. A path without
    // wildcards passes unchecked, even if no such file exists.
    if (!HasWildcard(argument) || Exists(argument)) {
      expanded.push_back(argument);
      continue;
    }
    const std::size_t cut = argument.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : argument.substr(0, cut + 1);
    const std::string pattern = argument.substr(folder.size());
    if (HasWildcard(folder)) {
      error = "The option " + option + " is refused: \"" + argument +
              "\" has a wildcard in a folder's name; only the file's name may have one.";
      return false;
    }
    std::vector<std::string> names;
    std::error_code fault;
    // The error code keeps this from throwing: a folder that cannot be opened yields no names and
    // is refused below.
    std::filesystem::directory_iterator entries(std::filesystem::u8path(folder.empty() ? "." : folder), fault);
    for (const std::filesystem::directory_iterator end; !fault && entries != end; entries.increment(fault)) {
      std::error_code kindFault;
      if (!entries->is_regular_file(kindFault)) continue;
      const std::string name = entries->path().filename().u8string();
      if (NameMatches(pattern, name)) names.push_back(name);
    }
    if (names.empty()) {
      error = "The option " + option + " is refused: \"" + argument + "\" matches no file.";
      return false;
    }
    std::sort(names.begin(), names.end(), ByName);
    for (const std::string& name : names) expanded.push_back(folder + name);
  }
  // Replaced only once all arguments succeeded, so a refusal leaves the caller's list as it was.
  paths = std::move(expanded);
  return true;
}
