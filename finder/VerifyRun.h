// One verify run, `norrithctl verify`: the frames, taken after the write with
// the camera's correction on, are read and judged as find judges them
// (thresholds, dust, colour, series: the same analysis), and every defect
// still visible is compared with the table the camera holds.
#pragma once

#include <ostream>
#include <string>

#include "defects/DefectTable.h"
#include "finder/FindProgress.h"
#include "finder/frames/FrameReader.h"
#include "finder/request/FindRequest.h"

struct VerifyRequest {
  FindRequest find;       // the frames and the judgement; its table output and keep are unused
  DefectTable table;      // the table the camera masks with
  std::string tableName;  // as the verdict names it: "camera 1's table", a file's name
  bool json = false;
};

// FIND_OK when no defect remains, FIND_DEFECTS_REMAIN when some do (with
// the listing and the verdict written all the same), or find's statuses for
// frames refused and outputs not written.
int RunVerify(const VerifyRequest& request, const FrameOpener& open, std::ostream& out, std::ostream& err,
              FindProgress* progress = nullptr);
