// The description of the simulated cameras and faults, and its text form.
//
//   # comment (whole lines only)
//   delay <ms>                                   every memory transfer waits this long
//   fail <Operation> <n> [every] [status=<s>]    the n-th call (or every call from it) fails;
//        [camera=<id>] [register=<a>] [address=<a>]  counting only calls aimed at these
//   fail WriteMemory <n> [every] silently [...]  the write is answered as done but stores nothing
//   drop <cameraId> <k>                          the camera leaves after its k-th write transfer
//   camera <id>
//     label <text>                               rest of the line, at most 64 bytes
//     width <n> / height <n> / support <n> / capacity <n>
//     free | locked                              locked: held by another program
//     attached | detached
//     count <n>                                  plants REG_DEFECT_COUNT until a write completes
//     defect <x>, <y>, <width>, <height>         one table record, in image order
//     table <file>                               or: the records are in that file beside this one
//     sensor <figure> <value>                    the image sensor's model (SimSensorDescription.h)
//   end
//
// Numbers are decimal or 0x-hex. Omitted camera fields take the default camera's values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/model/SimCamera.h"
#include "sim/model/SimParseError.h"
#include "sim/model/SimSensor.h"

// The ten library operations faults can name.
bool IsSimOperationName(const std::string& name);

// Only calls that match every qualifier given count towards n, so a rule
// stays on the register, memory or camera it names whatever else is called.
struct SimFailRule {
  SimFailRule() = default;
  SimFailRule(std::string op, std::uint32_t n, bool everyCall, std::uint32_t failStatus)
      : operation(std::move(op)), nth(n), every(everyCall), status(failStatus) {}

  std::string operation;
  std::uint32_t nth = 1;
  bool every = false;                     // also every later call
  std::uint32_t status = STATUS_FAILURE;  // 0: "silently", a WriteMemory answered as done that stores nothing
  std::optional<std::uint32_t> cameraId;  // camera=<id>: calls on that camera
  std::optional<std::uint32_t> reg;       // register=<a>: ReadRegisters calls that read it
  std::optional<std::uint32_t> address;   // address=<a>: memory transfers that cover that byte

  friend bool operator==(const SimFailRule& a, const SimFailRule& b) {
    return a.operation == b.operation && a.nth == b.nth && a.every == b.every && a.status == b.status &&
           a.cameraId == b.cameraId && a.reg == b.reg && a.address == b.address;
  }
};

struct SimDropRule {
  std::uint32_t cameraId = 0;
  std::uint32_t afterWrites = 1;

  friend bool operator==(const SimDropRule& a, const SimDropRule& b) {
    return a.cameraId == b.cameraId && a.afterWrites == b.afterWrites;
  }
};

struct SimCameraDescription {
  SimCameraSettings settings;
  bool attached = true;
  std::optional<std::uint32_t> plantedCount;
  std::string tableFile;            // "table <file>": the records are kept there (TableFile.h), not in `defect` lines
  std::vector<DefectRecord> table;  // from `defect` lines, or read from tableFile by whoever loads it
  SimSensorSettings sensor;

  friend bool operator==(const SimCameraDescription& a, const SimCameraDescription& b) {
    return a.settings == b.settings && a.attached == b.attached && a.plantedCount == b.plantedCount &&
           a.tableFile == b.tableFile && a.table == b.table && a.sensor == b.sensor;
  }
};

struct SimDescription {
  std::vector<std::string> headerComments;  // leading comment lines, kept on rewrite
  std::uint32_t delayMs = 0;
  std::vector<SimFailRule> failRules;
  std::vector<SimDropRule> dropRules;
  std::vector<SimCameraDescription> cameras;  // ids unique

  SimCameraDescription* FindCamera(std::uint32_t id);
  const SimCameraDescription* FindCamera(std::uint32_t id) const;
};

// A name with no folder in it: table files stay beside their description.
bool IsPlainFileName(const std::string& name);

// The one camera the library has when no description file is named.
SimDescription DefaultSimDescription();

// False and the first fault when the text is malformed; the description is then untouched.
// Table files are not read here (DescriptionFile.h).
bool ParseSimDescription(const std::string& text, SimDescription& description, SimParseError& error);
// A camera with a table file gets its "table" line, and no "defect" lines.
std::string FormatSimDescription(const SimDescription& description);
