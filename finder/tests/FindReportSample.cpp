// Runs find on a small synthetic sensor with kept, added and dropped
// entries and writes, into the folder given: report.html (--report),
// table.txt (-o) and keep.txt (the kept table), for the report's tests.
// A second argument "unwritable" names a report in a missing folder: the
// run must fail and leave table.txt as it was.
#include <fstream>
#include <iostream>
#include <sstream>

#include "finder/FindTool.h"
#include "SyntheticSensor.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: find_report_sample FOLDER [unwritable]\n";
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const bool unwritable = argc > 2 && std::string(argv[2]) == "unwritable";
  SensorModel model;
  model.width = 160;
  model.height = 120;
  model.seed = 19;
  const std::vector<PlantedDefect> planted = {
      {{20, 30, 1, 1}, PlantKind::Hot, 40},    {{90, 70, 1, 1}, PlantKind::Hot, 25},  {{130, 20, 1, 1}, PlantKind::Hot, 60},
      {{40, 90, 1, 1}, PlantKind::Dead, 0},    {{60, 0, 1, 120}, PlantKind::Offset, 4}, {{0, 100, 160, 1}, PlantKind::Offset, -4},
      {{110, 50, 3, 3}, PlantKind::Hot, 30},   {{75, 15, 1, 1}, PlantKind::Noisy, 15}, {{10, 60, 1, 1}, PlantKind::Bright, 30}};
  const SyntheticSensor sensor(model, planted);
  FindRequest request;
  for (std::uint32_t i = 0; i < 4; ++i) {
    request.darkPaths.push_back(SyntheticSensor::FramePath(false, i));
    request.flatPaths.push_back(SyntheticSensor::FramePath(true, i));
  }
  // Room for 6 entries: the kept two, and four of the finds.
  request.limits = FindLimits{160, 120, 6};
  const std::string keep = "20, 30, 1, 1\r\n150, 110, 1, 1\r\n";
  std::ofstream(folder + "keep.txt", std::ios::binary) << keep;
  request.keepText = keep;
  request.keepName = folder + "keep.txt";
  request.outputPath = folder + "table.txt";
  request.reportPath = folder + (unwritable ? "missing/report.html" : "report.html");
  request.commandLine = "norrithctl find --dark dark/0 ... --report <report.html> & \"more\"";
  request.version = "0.0-sample";
  std::ostringstream out, err;
  const int status = RunFind(request, sensor.Opener(), out, err);
  std::cerr << err.str();
  return status;
}
