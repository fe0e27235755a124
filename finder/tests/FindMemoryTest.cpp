// The memory `find` is refused on is the memory it holds: the heap a whole
// run takes at its peak, counted here by replacing operator new, lies between
// the stacks' own share (15 bytes a pixel, all held at once) and the need
// figured from the frame size alone, for a clean sensor and for frames that
// fill the detections to their limit.
#include <gtest/gtest.h>

#include <sstream>

#include "finder/FindRun.h"
#include "finder/RunAnalysis.h"
#include "finder/tests/HeapPeak.h"
#include "finder/tests/SyntheticSensor.h"

namespace {

// Frames with every eighth pixel drawn at random in each frame and the rest
// wandering by a unit: far more noisy pixels than real frames show.
class SpeckledFrame : public FrameReader {
 public:
  SpeckledFrame(std::uint32_t width, std::uint32_t height, std::uint32_t frame) : state_(frame * 2654435761u + 1) {
    format_ = {width, height, 65535};
  }
  bool ReadRow(std::uint16_t* row) override {
    for (std::uint32_t x = 0; x < format_.width; ++x) {
      state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
      row[x] =
          x % 8 == 0 ? static_cast<std::uint16_t>(state_ >> 48) : static_cast<std::uint16_t>(1000 + (state_ >> 63));
    }
    return true;
  }

 private:
  std::uint64_t state_;
};

struct Peak {
  int status = -1;
  std::string err;
  std::size_t bytes = 0;
};

Peak MeasureRun(const FindRequest& request, const FrameOpener& open) {
  std::ostringstream out, err;
  const HeapPeakMeter heap;
  const int status = RunFind(request, open, out, err);
  return {status, err.str(), heap.Bytes()};
}

FindRequest Request(std::uint32_t darkFrames, std::uint32_t flatFrames) {
  FindRequest request;
  for (std::uint32_t i = 0; i < darkFrames; ++i) request.darkPaths.push_back(SyntheticSensor::FramePath(false, i));
  for (std::uint32_t i = 0; i < flatFrames; ++i) request.flatPaths.push_back(SyntheticSensor::FramePath(true, i));
  return request;
}

TEST(FindMemory, ACleanRunStaysWithinTheNeed) {
  struct Size {
    std::uint32_t width, height;
  };
  for (const Size size : {Size{1024, 768}, Size{333, 1500}}) {
    SensorModel model;
    model.width = size.width;
    model.height = size.height;
    const SyntheticSensor sensor(model, {{{20, 17, 1, 1}, PlantKind::Hot, 15},
                                         {{30, 0, 1, static_cast<std::int32_t>(size.height)}, PlantKind::Offset, 10}});
    const Peak peak = MeasureRun(Request(4, 4), sensor.Opener());
    ASSERT_EQ(peak.status, FIND_OK) << peak.err;
    const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
    EXPECT_GE(peak.bytes, 15 * pixels) << size.width << " x " << size.height;
    EXPECT_LE(peak.bytes, RunAnalysis::MemoryNeed(size.width, size.height)) << size.width << " x " << size.height;
  }
}

// Dark frames at two and three exposures hold no more than the need figured
// for that many groups, which the refusal of a frame too large relies on.
TEST(FindMemory, AnExposureSeriesStaysWithinItsNeed) {
  static constexpr std::uint32_t WIDTH = 640, HEIGHT = 480;
  SensorModel model;
  model.width = WIDTH;
  model.height = HEIGHT;
  const SyntheticSensor sensor(model, {{{20, 17, 1, 1}, PlantKind::Hot, 15}});
  for (const std::size_t groups : {2u, 3u}) {
    FindRequest request = Request(0, 4);
    for (std::size_t g = 0; g < groups; ++g) {
      DarkGroup group{0.1 * static_cast<double>(g + 1), {}};
      for (std::uint32_t i = 0; i < 4; ++i)
        group.paths.push_back(SyntheticSensor::FramePath(false, static_cast<std::uint32_t>(4 * g) + i));
      request.darkGroups.push_back(group);
    }
    const Peak peak = MeasureRun(request, sensor.Opener());
    ASSERT_EQ(peak.status, FIND_OK) << peak.err;
    EXPECT_LE(peak.bytes, RunAnalysis::MemoryNeed(WIDTH, HEIGHT) + RunAnalysis::SeriesMemoryNeed(WIDTH, HEIGHT, groups))
        << groups << " groups";
  }
}

TEST(FindMemory, DetectionsUpToTheirLimitStayWithinTheNeed) {
  static constexpr std::uint32_t WIDTH = 1600, HEIGHT = 1200;
  const FrameOpener open = [](const std::string& path, const RawFrameLayout*,
                              std::string&) -> std::unique_ptr<FrameReader> {
    return std::make_unique<SpeckledFrame>(WIDTH, HEIGHT, static_cast<std::uint32_t>(std::hash<std::string>()(path)));
  };
  const Peak peak = MeasureRun(Request(3, 0), open);
  ASSERT_EQ(peak.status, FIND_REFUSED_INPUT) << peak.err;
  EXPECT_NE(peak.err.find("pixels stand out"), std::string::npos) << peak.err;
  EXPECT_GE(peak.bytes, 15ull * WIDTH * HEIGHT);
  EXPECT_LE(peak.bytes, RunAnalysis::MemoryNeed(WIDTH, HEIGHT));
}

}  // namespace
