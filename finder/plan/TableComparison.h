// verify's judgement of the finds against a table: a find is inside when
// every pixel of it lies in the table's entries, so a defect the camera
// should have masked is told apart from one the table does not cover (in
// whole or in part).
#pragma once

#include <string>
#include <vector>

#include "defects/DefectTable.h"
#include "finder/analysis/Detections.h"
#include "finder/result/VerifyResult.h"

VerifyOutcome CompareWithTable(const std::vector<FoundDefect>& finds, const DefectTable& table,
                               const std::string& tableName);
