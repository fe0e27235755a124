// Measures `find` on synthetic frames of the default camera (2048 x 1536)
// and of a 20-megapixel sensor (5472 x 3648), 16 dark and 16 flat frames
// made in memory with defects planted at 3 to 50 times the noise: recall
// and precision of the entries against the planted truth (an entry counts
// when its rectangle is exactly the planted one), the time of the analysis
// alone and of the whole run, the peak heap per pixel, and the time to
// merely read and average the same frames with a plain loop (the floor).
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "defects/DefectListParser.h"
#include "finder/FindTool.h"
#include "finder/FrameAnalysis.h"
#include "finder/synth/SyntheticSensor.h"

namespace {

std::atomic<std::size_t> heapNow{0}, heapPeak{0};

void Count(void* p) {
  if (p == nullptr) return;
  const std::size_t now = heapNow += malloc_usable_size(p);
  std::size_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p != nullptr) heapNow -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int FRAMES = 16;
const double STRENGTHS[] = {3, 5, 8, 12, 20, 50};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<PlantedDefect> Plant(const SensorModel& model) {
  std::vector<PlantRequest> requests;
  for (double s : STRENGTHS) {
    requests.push_back({PlantKind::Offset, s, 1, 0, 1});                          // whole column
    requests.push_back({PlantKind::Offset, -s, 0, 1, 1});                         // whole row
    requests.push_back({PlantKind::Offset, s, 1, static_cast<std::int32_t>(model.height / 3), 1});  // column segment
    requests.push_back({PlantKind::Offset, s, static_cast<std::int32_t>(model.width / 4), 1, 1});   // row segment
    requests.push_back({PlantKind::Hot, s, 1, 1, 20});
    requests.push_back({PlantKind::Weak, s, 1, 1, 10});
    requests.push_back({PlantKind::Bright, s, 1, 1, 10});
    requests.push_back({PlantKind::Noisy, s, 1, 1, 10});
    requests.push_back({PlantKind::Hot, s, 2, 2, 4});
    requests.push_back({PlantKind::Hot, s, 3, 2, 4});
  }
  // Gross faults have no strength: counted with the strongest.
  requests.push_back({PlantKind::Dead, 50, 1, 1, 10});
  requests.push_back({PlantKind::Stuck, 50, 1, 1, 10});
  requests.push_back({PlantKind::Dead, 50, 2, 3, 4});
  return PlaceDefects(model, requests, model.seed * 31 + 7);
}

FindRequest Request() {
  FindRequest request;
  for (int i = 0; i < FRAMES; ++i) {
    request.darkPaths.push_back(SyntheticSensor::FramePath(false, static_cast<std::uint32_t>(i)));
    request.flatPaths.push_back(SyntheticSensor::FramePath(true, static_cast<std::uint32_t>(i)));
  }
  return request;
}

// The floor: read every frame and average each stack with a plain loop.
double AverageFloor(const SyntheticSensor& sensor) {
  const SensorModel& m = sensor.Model();
  const std::size_t count = static_cast<std::size_t>(m.width) * m.height;
  const auto start = Clock::now();
  double check = 0;
  for (bool flat : {false, true}) {
    std::vector<std::uint32_t> sum(count, 0);
    std::vector<std::uint16_t> row(m.width);
    for (int f = 0; f < FRAMES; ++f) {
      auto reader = sensor.Open(flat, static_cast<std::uint32_t>(f));
      for (std::uint32_t y = 0; y < m.height; ++y) {
        reader->ReadRow(row.data());
        std::uint32_t* s = sum.data() + static_cast<std::size_t>(y) * m.width;
        for (std::uint32_t x = 0; x < m.width; ++x) s[x] += row[x];
      }
    }
    std::vector<float> mean(count);
    for (std::size_t i = 0; i < count; ++i) mean[i] = static_cast<float>(sum[i]) / FRAMES;
    check += mean[count / 2];
  }
  const double seconds = Seconds(start);
  std::printf("  (floor checksum %.1f)\n", check);
  return seconds;
}

// The analysis alone: the stacks are fed untimed, FinishDark and Finish are timed.
double AnalysisAlone(const SyntheticSensor& sensor) {
  const SensorModel& m = sensor.Model();
  FrameAnalysis analysis(m.width, m.height, m.maxValue, DEFAULT_FIND_SIGMA);
  std::vector<std::uint16_t> row(m.width);
  double seconds = 0;
  std::string error;
  for (bool flat : {false, true}) {
    for (int f = 0; f < FRAMES; ++f) {
      auto reader = sensor.Open(flat, static_cast<std::uint32_t>(f));
      for (std::uint32_t y = 0; y < m.height; ++y) {
        reader->ReadRow(row.data());
        if (flat) analysis.AddFlatRow(y, row.data()); else analysis.AddDarkRow(y, row.data());
      }
      if (flat) analysis.EndFlatFrame(); else analysis.EndDarkFrame();
    }
    const auto start = Clock::now();
    if (!(flat ? analysis.Finish(error) : analysis.FinishDark(error))) std::printf("  analysis failed: %s\n", error.c_str());
    seconds += Seconds(start);
  }
  return seconds;
}

void Score(const SyntheticSensor& sensor, const DefectTable& found, bool verbose) {
  const auto& planted = sensor.Planted();
  std::map<double, std::pair<int, int>> recall;  // strength: found, planted
  std::map<double, int> inexact;                 // entries touching a planted defect, not exactly it
  int unplanted = 0;
  for (const PlantedDefect& p : planted) {
    auto& r = recall[std::fabs(p.strength)];
    ++r.second;
    bool hit = false;
    for (const auto& keyed : found) hit = hit || keyed.second == p.rect;
    r.first += hit ? 1 : 0;
    if (!hit && verbose) {
      std::printf("  missed: %d, %d, %d, %d kind %d strength %.0f; entries near:", p.rect.x, p.rect.y, p.rect.width,
                  p.rect.height, static_cast<int>(p.kind), p.strength);
      for (const auto& keyed : found) {
        const DefectEntry& e = keyed.second;
        if (e.x <= p.rect.x + p.rect.width + 3 && p.rect.x <= e.x + e.width + 3 && e.y <= p.rect.y + p.rect.height + 3 &&
            p.rect.y <= e.y + e.height + 3) {
          std::printf(" [%d, %d, %d, %d]", e.x, e.y, e.width, e.height);
        }
      }
      std::printf("\n");
    }
  }
  auto touches = [](const DefectEntry& a, const DefectEntry& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
  };
  int exact = 0;
  for (const auto& keyed : found) {
    const DefectEntry& e = keyed.second;
    const PlantedDefect* hit = nullptr;
    bool isExact = false;
    for (const PlantedDefect& p : planted) {
      if (p.rect == e) { isExact = true; break; }
      if (touches(p.rect, e) && (hit == nullptr || std::fabs(p.strength) < std::fabs(hit->strength))) hit = &p;
    }
    if (isExact) ++exact;
    else if (hit != nullptr) ++inexact[std::fabs(hit->strength)];
    else ++unplanted;
  }
  std::printf("  strength  planted  found exactly  recall   wrong entries at it\n");
  for (const auto& [strength, r] : recall) {
    std::printf("  %6.0fx  %7d  %13d  %5.1f %%  %d\n", strength, r.second, r.first, 100.0 * r.first / r.second,
                inexact[strength]);
  }
  std::printf("  entries %zu, exact %d, precision %.2f %%, entries touching no planted defect %d\n", found.Count(),
              exact, found.Count() ? 100.0 * exact / found.Count() : 100.0, unplanted);
}

void Measure(const char* name, std::uint32_t width, std::uint32_t height, bool verbose) {
  SensorModel model;
  model.width = width;
  model.height = height;
  model.seed = 2026;
  const SyntheticSensor sensor(model, Plant(model));
  const double pixels = static_cast<double>(width) * height;
  std::printf("%s: %u x %u, %d dark + %d flat frames, %zu planted defects\n", name, width, height, FRAMES, FRAMES,
              sensor.Planted().size());
  std::printf("  noise: read %.0f a frame, dark mean spread %.1f, flat %.2f %% a frame\n", model.readNoise,
              std::sqrt(model.dsnu * model.dsnu + model.readNoise * model.readNoise / FRAMES),
              100.0 * model.FlatNoise() / (model.flatLevel * model.maxValue));

  const double floor = AverageFloor(sensor);

  std::ostringstream out, err;
  const std::size_t before = heapNow.load();
  heapPeak = before;
  const auto start = Clock::now();
  const int status = RunFind(Request(), sensor.Opener(), out, err);
  const double whole = Seconds(start);
  const double peak = static_cast<double>(heapPeak.load() - before);
  if (status != 0) std::printf("  find failed (%d): %s", status, err.str().c_str());

  const double alone = AnalysisAlone(sensor);

  DefectTable found;
  DefectListParser parser({static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 0xFFFFFFFFu}, found);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    parser.ParseLine(line);
  }
  Score(sensor, found, verbose);
  std::printf("  floor (read + average, plain loop) %.2f s\n", floor);
  std::printf("  whole run %.2f s (%.2f x the floor), analysis alone %.2f s\n", whole, whole / floor, alone);
  std::printf("  peak heap %.1f MB, %.2f bytes a pixel\n", peak / 1e6, peak / pixels);
  std::printf("  summary:\n%s\n", err.str().c_str());

  // The threshold's false finds: the same sensor without planted defects.
  const SyntheticSensor clean(model, {});
  std::printf("  clean sensor, entries found by sigma:");
  for (double sigma : {4.0, 5.0, 6.0}) {
    FindRequest request = Request();
    request.sigma = sigma;
    std::ostringstream cleanOut, cleanErr;
    RunFind(request, clean.Opener(), cleanOut, cleanErr, &found);
    std::printf("  %.0f: %zu", sigma, found.Count());
  }
  std::printf("\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false, verbose = false;
  for (int i = 1; i < argc; ++i) {
    small = small || std::string(argv[i]) == "--small";      // the default camera only
    verbose = verbose || std::string(argv[i]) == "--verbose";  // list the planted defects missed
  }
  Measure("default camera", 2048, 1536, verbose);
  if (!small) Measure("20 megapixels", 5472, 3648, verbose);
  return 0;
}
