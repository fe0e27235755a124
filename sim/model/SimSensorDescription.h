// The sensor statements of a camera in the description file:
//   sensor seed <n>                       decimal or 0x hex, up to 64 bits
//   sensor offset|dsnu|column-noise|read-noise|dark <DN>
//   sensor gain <DN per electron>
//   sensor prnu|flat|falloff <percent>
//   sensor hot|dead|bright|stuck|noisy|cluster|column|partial-column|row|partial-row <count>
//   sensor strength <low> <high>          in noise units (see SimSensor.h)
// Figures are decimal, with at most 6 digits after the point.
#pragma once

#include <string>
#include <vector>

#include "sim/model/SimSensor.h"

// The words after "sensor". False, with error, when they are not a statement.
bool ParseSensorStatement(const std::vector<std::string>& words, SimSensorSettings& settings, std::string& error);

// One "sensor ..." line, after indent, for every figure that differs from the default.
std::string FormatSensorStatements(const SimSensorSettings& settings, const std::string& indent);
