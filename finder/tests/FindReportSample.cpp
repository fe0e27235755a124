// Runs find on a small synthetic sensor with kept, added and dropped
// entries and writes, into the folder given: report.html (--report),
// table.txt (-o) and keep.txt (the kept table), for the report's tests.
// A second argument "unwritable" names a report in a missing folder: the
// run must fail and leave table.txt as it was. "dust" runs a colour sensor
// with shadows of dust instead (see DustRun).
#include <fstream>
#include <iostream>
#include <sstream>

#include "SyntheticSensor.h"
#include "finder/FindRun.h"

namespace {

int Run(FindRequest& request, const SyntheticSensor& sensor) {
  std::ostringstream out, err;
  const int status = RunFind(request, sensor.Opener(), out, err);
  std::cerr << err.str();
  return status;
}

void AddFrames(FindRequest& request, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    request.darkPaths.push_back(SyntheticSensor::FramePath(false, i));
    request.flatPaths.push_back(SyntheticSensor::FramePath(true, i));
  }
}

int TableRun(const std::string& folder, bool unwritable) {
  SensorModel model;
  model.width = 160;
  model.height = 120;
  model.seed = 19;
  const std::vector<PlantedDefect> planted = {
      {{20, 30, 1, 1}, PlantKind::Hot, 40},    {{90, 70, 1, 1}, PlantKind::Hot, 25},
      {{130, 20, 1, 1}, PlantKind::Hot, 60},   {{40, 90, 1, 1}, PlantKind::Dead, 0},
      {{60, 0, 1, 120}, PlantKind::Offset, 4}, {{0, 100, 160, 1}, PlantKind::Offset, -4},
      {{110, 50, 3, 3}, PlantKind::Hot, 30},   {{75, 15, 1, 1}, PlantKind::Noisy, 15},
      {{10, 60, 1, 1}, PlantKind::Bright, 30}};
  const SyntheticSensor sensor(model, planted);
  FindRequest request;
  AddFrames(request, 4);
  // Room for 6 entries: the kept two, and four of the finds.
  request.limits = DefectLimits{160, 120, 6 * UNITS_PER_CAPACITY_ENTRY};
  const std::string keep = "20, 30, 1, 1\r\n150, 110, 1, 1\r\n";
  std::ofstream(folder + "keep.txt", std::ios::binary) << keep;
  request.keepText = keep;
  request.keepName = folder + "keep.txt";
  request.outputPath = folder + "table.txt";
  request.reportPath = folder + (unwritable ? "missing/report.html" : "report.html");
  request.commandLine = "norrithctl find --dark dark/0 ... --report <report.html> & \"more\"";
  request.version = "0.0-sample";
  return Run(request, sensor);
}

// A colour sensor with two shadows of dust and two defects. The planted
// truth goes to planted.txt: the filter, each 2 x 2 phase's share of the
// light, and each shadow as "shadow X Y DIAMETER DEPTH".
int DustRun(const std::string& folder) {
  SensorModel model;
  model.width = 320;
  model.height = 240;
  model.seed = 7;
  model.prnu = 0.01;
  model.filter = ColourFilter::GRBG;
  model.shadows = {{90, 120, 40, 0.10}, {240, 60, 30, 0.06}};
  const SyntheticSensor sensor(model, {{{30, 30, 1, 1}, PlantKind::Dead, 0}, {{200, 180, 1, 1}, PlantKind::Hot, 40}});
  std::ofstream planted(folder + "planted.txt", std::ios::binary);
  planted << "filter " << ColourFilterName(model.filter) << "\n";
  for (std::uint32_t p = 0; p < 4; ++p) planted << "phase " << p << " " << model.ColourShare(p % 2, p / 2) << "\n";
  for (const DustShadowModel& d : model.shadows) {
    planted << "shadow " << d.x << " " << d.y << " " << d.diameter << " " << d.depth << "\n";
  }
  FindRequest request;
  AddFrames(request, 8);
  request.reportPath = folder + "report.html";
  request.commandLine = "norrithctl find --dark ... --flat ... --report report.html";
  request.version = "0.0-sample";
  return Run(request, sensor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: find_report_sample FOLDER [unwritable | dust]\n";
    return 1;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const std::string mode = argc > 2 ? argv[2] : "";
  return mode == "dust" ? DustRun(folder) : TableRun(folder, mode == "unwritable");
}
