#include "MemoryFrames.h"

#include <algorithm>

namespace {

class MemoryFrameReader : public FrameReader {
 public:
  explicit MemoryFrameReader(const MemoryFrame& frame) : frame_(frame) { format_ = frame.format; }

  bool ReadRow(std::uint16_t* row) override {
    if (y_ >= frame_.failAtRow) {
      error_ = "the file ends in row " + std::to_string(y_);
      return false;
    }
    const auto start = frame_.pixels.begin() + static_cast<std::ptrdiff_t>(y_) * format_.width;
    std::copy(start, start + format_.width, row);
    ++y_;
    return true;
  }

 private:
  const MemoryFrame& frame_;
  std::uint32_t y_ = 0;
};

}  // namespace

void MemoryFrames::Add(const std::string& name, const SyntheticSensor& sensor, bool flat, std::uint32_t index) {
  auto reader = sensor.Open(flat, index);
  MemoryFrame frame;
  frame.format = reader->Format();
  frame.pixels.resize(static_cast<std::size_t>(frame.format.width) * frame.format.height);
  for (std::uint32_t y = 0; y < frame.format.height; ++y) {
    reader->ReadRow(frame.pixels.data() + static_cast<std::size_t>(y) * frame.format.width);
  }
  frames_[name] = std::move(frame);
}

FrameOpener MemoryFrames::Opener() const {
  return [this](const std::string& path, const RawFrameLayout*, std::string& error) -> std::unique_ptr<FrameReader> {
    const auto it = frames_.find(path);
    if (it == frames_.end()) {
      error = "no such file";
      return nullptr;
    }
    return std::make_unique<MemoryFrameReader>(it->second);
  };
}
