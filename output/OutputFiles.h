// Every output of the programs, written whole or not at all. A file goes to
// a temporary file of a name of its own in the target's folder, is flushed
// to the disk, and only then renamed over the target. "-" is standard
// output. A failure is told as one line naming the target and the fault.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

constexpr char STANDARD_OUTPUT_PATH[] = "-";

struct OutputFile {
  std::string path;  // "-": standard output
  std::string content;
};

// Writes every file, or none: when one fails, no target has been touched
// and no temporary file is left (unless a rename fails after an earlier one
// succeeded). Standard output is written last, once every file is in place.
bool WriteOutputs(const std::vector<OutputFile>& files, std::ostream& out, std::string& error);

// The same for files only, where there is no standard output: "-" is a name
// like any other.
bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string& error);

// Writes `text` to `out` and checks that it was taken.
bool WriteStandardOutput(std::ostream& out, const std::string& text, std::string& error);

// Saves `content` as a new file in `folder` (made when missing), named
// `stem` + `extension`, else `stem`-2 + `extension` and so on: a file that
// exists is never replaced. `path` receives the name used.
bool SaveNewFile(const std::string& folder, const std::string& stem, const std::string& extension,
                 const std::string& content, std::string& path, std::string& error);
