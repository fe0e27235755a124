/*
 * Turns description text into a SimDescription and back. ParseSimDescription hands numbered lines
 * to a Parser, which fills a temporary description and treats each statement according to whether
 * a camera block is open; the first fault ends the parse with its line and message.
 * FormatSimDescription writes the same grammar in a fixed order, so a file that is read and
 * written again keeps its settings but not its layout or its later comments.
 */
#include "sim/model/SimDescription.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "sim/model/SimSensorDescription.h"
#include "sim/model/TableText.h"

namespace {

// The names a "fail" rule may use, matched exactly and with case. Qualifier and FailRule compare
// against some of them by text, so a renamed entry must change there too.
const char* const OPERATIONS[] = {"Startup",
                                  "Shutdown",
                                  "AddCameraEventCallback",
                                  "RemoveCameraEventCallback",
                                  "ListCameras",
                                  "OpenCamera",
                                  "CloseCamera",
                                  "ReadRegisters",
                                  "ReadMemory",
                                  "WriteMemory"};

// Also removes the carriage return that std::getline may leave on a line ending in CRLF. The casts
// are needed because std::isspace is undefined for negative char values.
std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Reads decimal, or hexadecimal after 0x; signs and blanks are refused, and a leading zero alone
// does not change the base, so "010" is 10. A bare "0x" is too short for the prefix test and fails
// at the x. value is written only on success.
bool ParseNumber(const std::string& text, std::uint64_t limit, std::uint32_t& value) {
  if (text.empty()) return false;
  int base = 10;
  std::size_t at = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    at = 2;
  }
  std::uint64_t result = 0;
  for (; at < text.size(); ++at) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    result = result * base + digit;
    // Checking after each digit also prevents overflow: with limits of at most 32 bits, one more
    // digit always fits in 64.
    if (result > limit) return false;
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

// Keeps the state between lines: camera_ points at the open block and is null outside one, and
// seen_ lists the fields that block has already given. Its methods return false once error_ is
// filled, and the caller must stop there.
class Parser {
 public:
  Parser(SimDescription& out, SimParseError& error) : out_(out), error_(error) {}

  bool Line(std::size_t number, const std::string& raw) {
    line_ = number;
    const std::string text = Trim(raw);
    if (text.empty()) return true;
    if (text[0] == '#') {
      // Only comments ahead of the first statement are kept; later ones are lost when the
      // description is written back.
      if (!sawStatement_) out_.headerComments.push_back(text);
      return true;
    }
    sawStatement_ = true;
    // Without a blank, space is npos and the whole text becomes the keyword.
    const std::size_t space = text.find_first_of(" \t");
    const std::string keyword = text.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : Trim(text.substr(space));
    if (camera_) return CameraLine(keyword, rest);
    return TopLine(keyword, rest);
  }

  bool Finish() {
    // Blames the line that opened the block, since the last line read says little about where
    // "end" belongs.
    if (camera_) return Fail("camera " + std::to_string(camera_->settings.id) + " has no \"end\"", cameraLine_);
    return true;
  }

 private:
  bool Fail(const std::string& message, std::size_t line = 0) {
    error_.line = line ? line : line_;
    error_.message = message;
    return false;
  }

  bool Number(const std::string& word, const char* what, std::uint32_t& value, std::uint64_t limit = 0xFFFFFFFFull) {
    if (ParseNumber(word, limit, value)) return true;
    return Fail(std::string("bad ") + what + " \"" + word + "\"");
  }

  bool TopLine(const std::string& keyword, const std::string& rest) {
    const std::vector<std::string> words = SplitWords(rest);
    if (keyword == "camera") {
      if (words.size() != 1) return Fail("\"camera\" takes one id");
      std::uint32_t id;
      if (!Number(words[0], "camera id", id)) return false;
      if (id == 0) return Fail("camera id 0 is not allowed");
      // Must run before the push below, or the new camera would find itself.
      if (out_.FindCamera(id)) return Fail("camera " + std::to_string(id) + " is described twice");
      out_.cameras.push_back(SimCameraDescription{});
      // The pointer into the vector holds because no camera is added while a block is open: a
      // nested "camera" goes to CameraLine, which refuses it.
      camera_ = &out_.cameras.back();
      camera_->settings.id = id;
      cameraLine_ = line_;
      seen_.clear();
      return true;
    }
    if (keyword == "delay") {
      if (words.size() != 1) return Fail("\"delay\" takes a number of milliseconds");
      // At most one minute.
      return Number(words[0], "delay", out_.delayMs, 60000);
    }
    if (keyword == "fail") return FailRule(words);
    if (keyword == "drop") {
      if (words.size() != 2) return Fail("\"drop\" takes a camera id and a transfer count");
      SimDropRule rule;
      // The id is not looked up, so a rule may come before its camera block or name a camera that
      // is not described.
      if (!Number(words[0], "camera id", rule.cameraId) || !Number(words[1], "transfer count", rule.afterWrites))
        return false;
      if (rule.afterWrites == 0) return Fail("\"drop\" transfer count must be at least 1");
      out_.dropRules.push_back(rule);
      return true;
    }
    if (keyword == "end") return Fail("\"end\" without \"camera\"");
    return Fail("unknown statement \"" + keyword + "\"");
  }

  // camera=, register= or address=, once each, on an operation that has one.
  bool Qualifier(const std::string& word, SimFailRule& rule) {
    // FailRule has already matched one of the three prefixes, so the equals sign is present and
    // the last branch below can only be "address".
    const std::size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    const std::string& op = rule.operation;
    const bool memory = op == "ReadMemory" || op == "WriteMemory";
    std::optional<std::uint32_t>* field = nullptr;
    bool applies = false;
    if (key == "camera") {
      field = &rule.cameraId;
      applies = memory || op == "ReadRegisters" || op == "OpenCamera" || op == "CloseCamera";
    } else if (key == "register") {
      field = &rule.reg;
      applies = op == "ReadRegisters";
    } else {
      field = &rule.address;
      applies = memory;
    }
    // field is a pointer to the optional itself, so one check for repeats and one assignment serve
    // all three keys.
    if (!applies) return Fail("\"" + key + "=\" does not apply to " + op);
    if (field->has_value()) return Fail("\"" + key + "=\" given twice in \"fail\"");
    std::uint32_t number;
    if (!Number(value, key.c_str(), number)) return false;
    *field = number;
    return true;
  }

  bool FailRule(const std::vector<std::string>& words) {
    // Seven words at most: the operation, the call number, "every", one answer and three
    // qualifiers.
    if (words.size() < 2 || words.size() > 7)
      return Fail(
          "\"fail\" takes an operation, a call number, [every], [status=<s>] or [silently], [camera=<id>], "
          "[register=<a>], [address=<a>]");
    SimFailRule rule;
    rule.operation = words[0];
    if (!IsSimOperationName(rule.operation)) return Fail("unknown operation \"" + rule.operation + "\"");
    if (!Number(words[1], "call number", rule.nth)) return false;
    if (rule.nth == 0) return Fail("call number must be at least 1");
    bool answerGiven = false;  // status= or silently
    for (std::size_t i = 2; i < words.size(); ++i) {
      // rfind with position 0 tests for a prefix without searching the rest of the word.
      const bool answer = words[i] == "silently" || words[i].rfind("status=", 0) == 0;
      if (answer && answerGiven) return Fail("\"fail\" takes one of \"status=\" and \"silently\", once");
      answerGiven = answerGiven || answer;
      // A second "every" fails this test, matches no other branch and is refused as unexpected.
      if (words[i] == "every" && !rule.every) {
        rule.every = true;
      } else if (words[i] == "silently") {
        if (rule.operation != "WriteMemory") return Fail("\"silently\" applies to WriteMemory only");
        // Status 0 is how a silent loss is stored; FaultPlan::OnCall returns it as an answer,
        // distinct from no answer.
        rule.status = STATUS_OK;
      } else if (words[i].rfind("status=", 0) == 0) {
        if (!Number(words[i].substr(7), "status", rule.status)) return false;
        // An explicit 0 would be indistinguishable from "silently" once stored.
        if (rule.status == 0)
          return Fail("a failing call needs a status other than 0 (a write that stores nothing: \"silently\")");
      } else if (words[i].rfind("camera=", 0) == 0 || words[i].rfind("register=", 0) == 0 ||
                 words[i].rfind("address=", 0) == 0) {
        if (!Qualifier(words[i], rule)) return false;
      } else {
        return Fail("unexpected \"" + words[i] + "\" in \"fail\"");
      }
    }
    out_.failRules.push_back(rule);
    return true;
  }

  bool Once(const std::string& keyword) {
    // Opposites share one group: "free" followed by "locked" records "free" twice, so the second
    // is refused rather than overriding the first.
    const std::string group = keyword == "locked" ? "free" : keyword == "detached" ? "attached" : keyword;
    if (std::find(seen_.begin(), seen_.end(), group) != seen_.end())
      return Fail("\"" + keyword + "\" given twice for camera " + std::to_string(camera_->settings.id));
    seen_.push_back(group);
    return true;
  }

  bool CameraLine(const std::string& keyword, const std::string& rest) {
    SimCameraDescription& camera = *camera_;
    if (keyword == "end") {
      if (!rest.empty()) return Fail("\"end\" takes nothing");
      // From here on lines go to TopLine again, and a new camera may be added.
      camera_ = nullptr;
      return true;
    }
    // "defect" may repeat, so it does not pass through Once.
    if (keyword == "defect") return Defect(rest);
    if (keyword == "table") return Table(rest);
    if (keyword == "sensor") return Sensor(rest);
    // The label is taken from rest instead of split words, which keeps the blanks inside it.
    if (keyword == "label") {
      if (!Once(keyword)) return false;
      if (rest.size() > CAMERA_LABEL_BYTES) return Fail("label longer than 64 bytes");
      camera.settings.label = rest;
      return true;
    }
    const std::vector<std::string> words = SplitWords(rest);
    if (keyword == "free" || keyword == "locked" || keyword == "attached" || keyword == "detached") {
      if (!words.empty()) return Fail("\"" + keyword + "\" takes nothing");
      if (!Once(keyword)) return false;
      if (keyword == "free" || keyword == "locked")
        camera.settings.locked = keyword == "locked";
      else
        camera.attached = keyword == "attached";
      return true;
    }
    // Picks where the number goes. "count" has no entry because its target is an optional, which
    // must stay unset when the line is absent.
    std::uint32_t* field = keyword == "width"      ? &camera.settings.width
                           : keyword == "height"   ? &camera.settings.height
                           : keyword == "support"  ? &camera.settings.support
                           : keyword == "capacity" ? &camera.settings.capacity
                                                   : nullptr;
    if (field || keyword == "count") {
      if (words.size() != 1) return Fail("\"" + keyword + "\" takes one number");
      if (!Once(keyword)) return false;
      std::uint32_t value;
      if (!Number(words[0], keyword.c_str(), value)) return false;
      if (field)
        *field = value;
      else
        camera.plantedCount = value;
      return true;
    }
    // Reached most easily when the previous block lacks its "end", hence the hint in the message.
    if (keyword == "camera")
      return Fail("\"camera\" inside camera " + std::to_string(camera.settings.id) + " (missing \"end\")");
    return Fail("unknown camera field \"" + keyword + "\"");
  }

  bool Sensor(const std::string& rest) {
    const std::vector<std::string> words = SplitWords(rest);
    // Each kind of sensor statement is allowed once, under a key such as "sensor" plus its first
    // word. The empty check protects words[0].
    if (!words.empty() && !Once("sensor " + words[0])) return false;
    std::string message;
    // Fail returns false, so the right side only records the message.
    return ParseSensorStatement(words, camera_->sensor, message) || Fail(message);
  }

  bool Defect(const std::string& rest) {
    // Defect looks for a table file and Table looks for defects, so mixing the two forms is caught
    // in either order.
    if (!camera_->tableFile.empty()) return BothTableForms();
    DefectRecord record;
    std::string fault;
    // A fault starting with "takes" lacks its subject, so the keyword is put in front; other
    // faults stand as they are.
    if (!ParseDefectRecord(rest, record, fault))
      return Fail(fault.rfind("takes", 0) == 0 ? "\"defect\" " + fault : fault);
    // Keeps the records and the end marker within the camera's table region.
    if (camera_->table.size() >= SIM_MAX_TABLE_RECORDS)
      return Fail("more than " + std::to_string(SIM_MAX_TABLE_RECORDS) + " defects");
    camera_->table.push_back(record);
    return true;
  }

  bool Table(const std::string& rest) {
    if (!Once("table")) return false;
    if (!camera_->table.empty()) return BothTableForms();
    // Also refuses an empty name, which matters because an empty tableFile means that the camera
    // has none.
    if (!IsPlainFileName(rest)) return Fail("\"table\" takes a file name beside the description, no folder");
    // The open camera is in this list as well, but its tableFile is still empty and cannot equal
    // rest. Names are compared exactly, with case.
    for (const SimCameraDescription& other : out_.cameras)
      if (other.tableFile == rest) return Fail("table file \"" + rest + "\" is named twice");
    camera_->tableFile = rest;
    return true;
  }

  bool BothTableForms() {
    return Fail("camera " + std::to_string(camera_->settings.id) + " has both \"table\" and \"defect\" lines");
  }

  SimDescription& out_;
  SimParseError& error_;
  SimCameraDescription* camera_ = nullptr;
  std::size_t cameraLine_ = 0;
  std::size_t line_ = 0;
  bool sawStatement_ = false;
  std::vector<std::string> seen_;
};

std::string Hex(std::uint32_t value) {
  // The longest result, 0x and eight digits with the terminator, takes 11 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

bool IsSimOperationName(const std::string& name) {
  return std::find(std::begin(OPERATIONS), std::end(OPERATIONS), name) != std::end(OPERATIONS);
}

// The pointer refers to an element of cameras and is invalid once that vector reallocates or the
// element is removed.
SimCameraDescription* SimDescription::FindCamera(std::uint32_t id) {
  for (SimCameraDescription& camera : cameras)
    if (camera.settings.id == id) return &camera;
  return nullptr;
}

const SimCameraDescription* SimDescription::FindCamera(std::uint32_t id) const {
  // Casting const away is harmless here because the other overload modifies nothing, and the
  // result is const again.
  return const_cast<SimDescription*>(this)->FindCamera(id);
}

// Besides both kinds of slash, the colon is refused because on Windows it can introduce a drive,
// as in "C:name".
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

SimDescription DefaultSimDescription() {
  SimDescription description;
  description.cameras.push_back(SimCameraDescription{});
  return description;
}

// On failure description keeps its former content and error is filled. Empty text is valid and
// gives a description without cameras.
bool ParseSimDescription(const std::string& text, SimDescription& description, SimParseError& error) {
  SimDescription parsed;
  Parser parser(parsed, error);
  std::istringstream in(text);
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    // Lines count from 1, blank and comment lines included, so the number matches what an editor
    // shows.
    if (!parser.Line(++number, line)) return false;
  }
  // An unclosed block shows only at the end of the text, so this must pass before the result is
  // handed over.
  if (!parser.Finish()) return false;
  description = std::move(parsed);
  return true;
}

std::string FormatSimDescription(const SimDescription& description) {
  std::ostringstream out;
  for (const std::string& comment : description.headerComments) out << comment << '\n';
  // On the next parse this line is read back as a header comment, so repeated rewrites do not add
  // it again.
  if (description.headerComments.empty()) out << "# Simulated cameras for Tavlin.dll (see sim/README.md)\n";
  if (description.delayMs) out << "delay " << description.delayMs << '\n';
  for (const SimFailRule& rule : description.failRules) {
    out << "fail " << rule.operation << ' ' << rule.nth << (rule.every ? " every" : "");
    // The parser refuses "status=0", so a silent rule must be written with its own word.
    if (rule.status == STATUS_OK) {
      out << " silently";
    } else {
      out << " status=" << rule.status;
    }
    if (rule.cameraId) out << " camera=" << *rule.cameraId;
    // Register and address are written in hexadecimal, which ParseNumber accepts through the 0x
    // prefix.
    if (rule.reg) out << " register=" << Hex(*rule.reg);
    if (rule.address) out << " address=" << Hex(*rule.address);
    out << '\n';
  }
  for (const SimDropRule& rule : description.dropRules)
    out << "drop " << rule.cameraId << ' ' << rule.afterWrites << '\n';
  for (const SimCameraDescription& camera : description.cameras) {
    const SimCameraSettings& s = camera.settings;
    out << "\ncamera " << s.id << '\n';
    out << "  label " << s.label << '\n';
    out << "  width " << s.width << '\n';
    out << "  height " << s.height << '\n';
    out << "  support " << Hex(s.support) << '\n';
    out << "  capacity " << s.capacity << '\n';
    out << "  " << (s.locked ? "locked" : "free") << '\n';
    out << "  " << (camera.attached ? "attached" : "detached") << '\n';
    out << FormatSensorStatements(camera.sensor, "  ");
    // Left out when unset, because even "count 0" would plant a value.
    if (camera.plantedCount) out << "  count " << *camera.plantedCount << '\n';
    // Only one form is written, since the parser refuses a camera that has both; records held
    // beside a table file name are not written here.
    if (!camera.tableFile.empty()) {
      out << "  table " << camera.tableFile << '\n';
    } else {
      for (const DefectRecord& r : camera.table)
        out << "  defect " << r.x << ", " << r.y << ", " << r.width << ", " << r.height << '\n';
    }
    out << "end\n";
  }
  return out.str();
}
