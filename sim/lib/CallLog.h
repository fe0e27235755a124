// The call log: when TAVLIN_SIM_LOG names a file, one line per call is
// appended to it and flushed at once, so tests can read it while the
// caller runs. Line format:
//   <Function> <key>=<value> ... -> <status> <key>=<value> ...
// ids, kinds, counts, modes, statuses and handles in decimal; addresses and
// register values as 0x-hex; memory bytes as lowercase hex without separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class LogLine {
 public:
  explicit LogLine(const char* function) : text_(function) {}

  LogLine& Dec(const char* key, std::uint64_t value);
  LogLine& Hex(const char* key, std::uint32_t value);
  LogLine& HexList(const char* key, const std::uint32_t* values, std::size_t count);
  LogLine& Bytes(const char* key, const void* data, std::size_t count);
  LogLine& Status(std::uint32_t status);
  void Write() const;

 private:
  std::string text_;
};

// Appends one whole line (without its line break).
void WriteLogText(const std::string& line);
