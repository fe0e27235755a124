/*
 * Builds the lines that tell what was left out of the table because the frames could not settle
 * it. FrameLimitsLines tests the analysis for a dark border, noise-like dark tails and oversized
 * regions, in that order, and has one helper word each that applies. A run with none of them gives
 * an empty list. The lines carry no "warning: " of their own.
 */
#include "finder/result/FrameLimitsText.h"

#include "finder/analysis/Detections.h"
#include "finder/analysis/LargeFinds.h"

namespace {

constexpr std::size_t REGIONS_LISTED = 8;

std::string RegionsLine(const std::vector<DefectEntry>& regions) {
  std::string s = "regions: " + std::to_string(regions.size()) + (regions.size() == 1 ? " area" : " areas") +
                  " larger than the " + std::to_string(MAX_CLUSTER_SIDE) + " x " + std::to_string(MAX_CLUSTER_SIDE) +
                  " a camera fills from its neighbours (fall-off, shading or damage), given no entry:";
  // Semicolons stand between entries, none before the first. Nine regions print eight entries and
  // then "; ...", while the count at the start of the line still says 9.
  for (std::size_t i = 0; i < regions.size() && i < REGIONS_LISTED; ++i)
    s += std::string(i ? ";" : "") + " " + EntryText(regions[i]);
  if (regions.size() > REGIONS_LISTED) s += "; ...";
  return s;
}

std::string TailsLine(const AnalysisReport& report) {
  // Zero frames also take the singular wording.
  const bool one = report.darkFrames < 2;
  return "dark noise: the dark " + std::string(one ? "frame's" : "frames'") + " tails are as heavy below as above (" +
         std::to_string(report.dark.tailHigh) + " lone pixels beyond the threshold above, " +
         std::to_string(report.dark.tailLow) +
         " below): noise the frames cannot tell from hot pixels, given no entry; take more dark frames (a noisy "
         "pixel changes from frame to frame, a hot one stays)";
}

// "columns 0 to 49 and 2098 to 2147": the border's lines of one direction.
std::string BorderLines(const char* name, std::uint32_t first, std::uint32_t last, std::uint32_t count) {
  // Either end may be zero and is then left out, which also keeps first - 1 from wrapping round.
  // With first 0, last 4 and count 100, rows read "rows 96 to 99"; with both zero the text is
  // empty.
  std::string s;
  if (first) s = std::string(name) + " 0 to " + std::to_string(first - 1);
  if (last)
    s += (s.empty() ? std::string(name) + " " : std::string(" and ")) + std::to_string(count - last) + " to " +
         std::to_string(count - 1);
  return s;
}

std::string BorderLine(const AnalysisReport& report) {
  const DarkBorder& b = report.border;
  const std::string columns = BorderLines("columns", b.left, b.right, report.width);
  const std::string rows = BorderLines("rows", b.top, b.bottom, report.height);
  // The comma appears only when both directions have dark lines.
  return "border: " + columns + (columns.empty() || rows.empty() ? "" : ", ") + rows +
         " answer no light (optical black or overscan): no part of the image, left out of the table";
}

}  // namespace

std::vector<std::string> FrameLimitsLines(const AnalysisReport& report) {
  std::vector<std::string> lines;
  if (report.border.Any()) lines.push_back(BorderLine(report));
  if (report.dark.tailsAreNoise) lines.push_back(TailsLine(report));
  if (!report.regions.empty()) lines.push_back(RegionsLine(report.regions));
  return lines;
}
