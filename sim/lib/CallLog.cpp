/*
 * Builds a log line in a string through chained calls and appends it to the file the environment
 * names. LogLine::Write passes the finished text to WriteLogText, which looks the path up anew for
 * each line, so logging can be turned on or off while the process runs.
 */
#include "sim/lib/CallLog.h"

#include <cstdio>
#include <mutex>

#include "sim/lib/Environment.h"

namespace {

std::mutex& LogMutex() {
  static std::mutex* mutex = new std::mutex;  // never destroyed: calls may come during process exit
  return *mutex;
}

}  // namespace

LogLine& LogLine::Dec(const char* key, std::uint64_t value) {
  text_ += ' ';
  text_ += key;
  text_ += '=';
  text_ += std::to_string(value);
  return *this;
}

LogLine& LogLine::Hex(const char* key, std::uint32_t value) { return HexList(key, &value, 1); }

LogLine& LogLine::HexList(const char* key, const std::uint32_t* values, std::size_t count) {
  text_ += ' ';
  text_ += key;
  text_ += '=';
  for (std::size_t i = 0; i < count; ++i) {
    char number[16];
    // The comma goes before every value but the first: 16 and 31 give 0x10,0x1f.
    std::snprintf(number, sizeof number, "%s0x%x", i ? "," : "", static_cast<unsigned>(values[i]));
    text_ += number;
  }
  return *this;
}

LogLine& LogLine::Bytes(const char* key, const void* data, std::size_t count) {
  static const char DIGITS[] = "0123456789abcdef";
  text_ += ' ';
  text_ += key;
  text_ += '=';
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first, so the byte 0xA5 becomes a5.
    text_ += DIGITS[bytes[i] >> 4];
    text_ += DIGITS[bytes[i] & 0xF];
  }
  return *this;
}

LogLine& LogLine::Status(std::uint32_t status) {
  text_ += " -> ";
  text_ += std::to_string(status);
  return *this;
}

void LogLine::Write() const { WriteLogText(text_); }

void WriteLogText(const std::string& line) {
  const std::string path = GetEnvironmentText("TAVLIN_SIM_LOG");
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(LogMutex());
  // Opened and closed for each line under the lock, so lines of different threads do not mix. A
  // file that cannot be opened loses the line silently.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return;
  std::fputs(line.c_str(), file);
  std::fputc('\n', file);
  std::fclose(file);
}
