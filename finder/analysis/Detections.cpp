/*
 * Names a find's kind through a fixed switch, and an entry by its defect list line cut short.
 */
#include "finder/analysis/Detections.h"

#include "defects/DefectListText.h"

const char* FindKindName(FindKind kind) {
  switch (kind) {
    case FindKind::Hot:
      return "hot";
    case FindKind::Dead:
      return "dark/dead";
    case FindKind::Bright:
      return "bright";
    case FindKind::Stuck:
      return "stuck";
    case FindKind::Noisy:
      return "noisy";
    case FindKind::Column:
      return "column";
    case FindKind::Row:
      return "row";
    case FindKind::Cluster:
      return "cluster";
  }
  // Only a value outside the enumerators gets here.
  return "?";
}

std::string EntryText(const DefectEntry& entry) {
  std::string line = FormatDefectLine(entry);
  // Drops the line break, two characters; on a shorter text the subtraction would wrap.
  line.resize(line.size() - 2);
  return line;
}
