/*
 * Renders a synthetic sensor's frames into memory and serves them back row by row through the
 * reader interface. Add and AddPage fill a map by name; the opener looks a name up there and hands
 * out a reader that refers to the stored frame without copying it.
 */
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
    // Page 0 is the frame's own pixels, so page 2 reads laterPages[1].
    const std::vector<std::uint16_t>& page = page_ == 0 ? frame_.pixels : frame_.laterPages[page_ - 1];
    const auto start = page.begin() + static_cast<std::ptrdiff_t>(y_) * format_.width;
    std::copy(start, start + format_.width, row);
    ++y_;
    return true;
  }

  bool NextFrame() override {
    if (page_ >= frame_.laterPages.size()) return false;
    ++page_;
    // Rows count anew, so failAtRow applies to each page of a stack.
    y_ = 0;
    return true;
  }

  std::uint32_t FrameCount() const override { return static_cast<std::uint32_t>(1 + frame_.laterPages.size()); }

 private:
  const MemoryFrame& frame_;
  std::uint32_t y_ = 0;
  std::size_t page_ = 0;
};

std::vector<std::uint16_t> WholeFrame(const SyntheticSensor& sensor, bool flat, std::uint32_t index,
                                      FrameFormat& format) {
  auto reader = sensor.Open(flat, index);
  format = reader->Format();
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(format.width) * format.height);
  for (std::uint32_t y = 0; y < format.height; ++y) {
    reader->ReadRow(pixels.data() + static_cast<std::size_t>(y) * format.width);
  }
  return pixels;
}

}  // namespace

void MemoryFrames::Add(const std::string& name, const SyntheticSensor& sensor, bool flat, std::uint32_t index) {
  MemoryFrame frame;
  frame.pixels = WholeFrame(sensor, flat, index, frame.format);
  // Replaces whatever the name held, later pages included.
  frames_[name] = std::move(frame);
}

void MemoryFrames::AddPage(const std::string& name, const SyntheticSensor& sensor, bool flat, std::uint32_t index) {
  // Filled but not kept: a stack is read in its first page's format.
  FrameFormat format;
  frames_[name].laterPages.push_back(WholeFrame(sensor, flat, index, format));
}

FrameOpener MemoryFrames::Opener() const {
  // Captures this, so the MemoryFrames must outlive the opener and the readers it made.
  return [this](const std::string& path, const RawFrameLayout*, std::string& error) -> std::unique_ptr<FrameReader> {
    const auto it = frames_.find(path);
    if (it == frames_.end()) {
      error = "no such file";
      return nullptr;
    }
    return std::make_unique<MemoryFrameReader>(it->second);
  };
}
