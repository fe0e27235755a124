#include "FindingSupport.h"

Analysed AnalyzeSensor(const SyntheticSensor& sensor, int darkFrames, int flatFrames, double sigma) {
  const SensorModel& m = sensor.Model();
  FrameAnalysis analysis(m.width, m.height, m.maxValue, sigma);
  std::vector<std::uint16_t> row(m.width);
  Analysed result;
  for (int f = 0; f < darkFrames; ++f) {
    auto reader = sensor.Open(false, static_cast<std::uint32_t>(f));
    for (std::uint32_t y = 0; y < m.height; ++y) {
      reader->ReadRow(row.data());
      analysis.AddDarkRow(y, row.data());
    }
    analysis.EndDarkFrame();
  }
  if (!analysis.FinishDark(result.error)) return result;
  for (int f = 0; f < flatFrames; ++f) {
    auto reader = sensor.Open(true, static_cast<std::uint32_t>(f));
    for (std::uint32_t y = 0; y < m.height; ++y) {
      reader->ReadRow(row.data());
      analysis.AddFlatRow(y, row.data());
    }
    analysis.EndFlatFrame();
  }
  result.ok = analysis.Finish(result.error);
  result.report = analysis.Report();
  return result;
}

SensorModel SmallSensor(std::uint64_t seed) {
  SensorModel m;
  m.seed = seed;
  return m;
}
