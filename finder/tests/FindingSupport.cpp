/*
 * Plays a synthetic sensor's frames row by row into a RunAnalysis, first the dark stack and then
 * the flat one, and returns the report with the outcome.
 */
#include "FindingSupport.h"

Analysed AnalyzeSensor(const SyntheticSensor& sensor, int darkFrames, int flatFrames, double sigma,
                       std::optional<ColourFilter> stated) {
  const SensorModel& m = sensor.Model();
  RunAnalysis analysis(m.width, m.height, m.maxValue, sigma);
  if (stated) analysis.StateColourFilter(*stated, "--cfa");
  std::vector<std::uint16_t> row(m.width);
  auto feed = [&](bool flat, int frames) {
    for (int f = 0; f < frames; ++f) {
      auto reader = sensor.Open(flat, static_cast<std::uint32_t>(f));
      for (std::uint32_t y = 0; y < m.height; ++y) {
        reader->ReadRow(row.data());
        if (flat)
          analysis.AddFlatRow(y, row.data());
        else
          analysis.AddDarkRow(y, row.data());
      }
      if (flat)
        analysis.EndFlatFrame();
      else
        analysis.EndDarkFrame();
    }
  };
  Analysed result;
  feed(false, darkFrames);
  // The darks must be finished before the first flat row goes in. On failure ok stays false and
  // the report stays empty, with the reason in error.
  if (!analysis.FinishDark(result.error)) return result;
  feed(true, flatFrames);
  result.ok = analysis.Finish(result.error);
  result.report = analysis.Report();
  return result;
}

SensorModel SmallSensor(std::uint64_t seed) {
  SensorModel m;
  m.seed = seed;
  return m;
}
