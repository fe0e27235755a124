/*
 * Decides from a frame's format alone, before any pixel is read, whether the frame may join a run.
 * The first frame is held to the table's largest side, the free memory and any stated sensor size;
 * later ones must match the first in size and full scale. Nothing is remembered between calls, so
 * the caller keeps the first frame's path and format and passes them back in. On a refusal, error
 * receives one line that begins with the path.
 */
#include "finder/FrameAdmission.h"

#include <cstdint>
#include <optional>

#include "finder/RunAnalysis.h"
#include "finder/frames/FrameSize.h"

namespace {

std::string Size(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Memory in the units a user reads: whole gigabytes from 10 GB, tenths
// below, megabytes under 1 GB; rounded up or down as the caller needs.
std::string MemoryAmount(std::uint64_t bytes, bool roundUp) {
  // Rounded up, 12,300,000,000 bytes read "13 GB"; rounded down, "12 GB". The need is rounded up
  // and the free memory down, so the message never understates the shortfall.
  const auto scaled = [&](std::uint64_t unit) { return roundUp ? (bytes + unit - 1) / unit : bytes / unit; };
  if (bytes >= 10'000'000'000ull) return std::to_string(scaled(1'000'000'000ull)) + " GB";
  if (bytes >= 1'000'000'000ull) {
    const std::uint64_t tenths = scaled(100'000'000ull);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
  }
  return std::to_string(scaled(1'000'000ull)) + " MB";
}

}  // namespace

// The checks run from cheap to specific, and the first to fail gives the message. On success error
// is left unchanged.
bool AdmitFirstFrame(const std::string& path, const FrameFormat& format, std::size_t exposureGroups,
                     const FindRequest& request, std::string& error) {
  if (format.width < 1 || format.height < 1 || format.maxValue < 1) {
    error = path + ": the frame is empty";
    return false;
  }
  if (format.width > MAX_FRAME_SIDE || format.height > MAX_FRAME_SIDE) {
    error = path + ": the frame is " + Size(format.width, format.height) + "; the table describes sensors up to " +
            Size(MAX_FRAME_SIDE, MAX_FRAME_SIDE);
    return false;
  }
  // Decided from the size alone, before the stacks are made: a frame that
  // claims more than the machine has is refused, not left to the system.
  std::uint64_t need = RunAnalysis::MemoryNeed(format.width, format.height);
  // One exposure group, or none, adds no series memory; from two on, the amount depends on the
  // number of groups.
  if (exposureGroups >= 2) need += RunAnalysis::SeriesMemoryNeed(format.width, format.height, exposureGroups);
  if (!request.flatGroups.empty()) need += RunAnalysis::ApertureMemoryNeed(format.width, format.height);
  const std::optional<std::uint64_t> available =
      request.availableMemory ? request.availableMemory() : std::optional<std::uint64_t>();
  // An unknown amount of free memory, from no callback or an empty answer, lets the frame through,
  // as does a need exactly equal to it.
  if (available && need > *available) {
    error = path + ": the frame is " + Size(format.width, format.height) + ": finding its defects needs " +
            MemoryAmount(need, true) + "; " + MemoryAmount(*available, false) + " are free";
    return false;
  }
  if (request.limits) {
    const DefectLimits& l = *request.limits;
    // Widened to signed 64 bits so that the unsigned frame sides and the sensor's sides compare by
    // value. Without stated limits any size that passed above is accepted.
    if (static_cast<std::int64_t>(format.width) != l.sensorWidth ||
        static_cast<std::int64_t>(format.height) != l.sensorHeight) {
      error = path + ": the frame is " + Size(format.width, format.height) + ", but the sensor is " +
              Size(static_cast<std::uint32_t>(l.sensorWidth), static_cast<std::uint32_t>(l.sensorHeight));
      return false;
    }
  }
  return true;
}

// Size is compared before full scale, so a frame that differs in both is refused for its size. The
// message names both files, since either could be the odd one out.
bool AdmitLaterFrame(const std::string& path, const FrameFormat& format, const std::string& firstPath,
                     const FrameFormat& first, std::string& error) {
  if (format.width != first.width || format.height != first.height) {
    error = path + ": the frame is " + Size(format.width, format.height) + ", but " + firstPath + " is " +
            Size(first.width, first.height);
    return false;
  }
  if (format.maxValue != first.maxValue) {
    error = path + ": full scale " + std::to_string(format.maxValue) + ", but " + firstPath + "'s is " +
            std::to_string(first.maxValue);
    return false;
  }
  return true;
}
