// A camera library of static functions that records every call and can make
// the k-th call fail. Memory reads are served from a sparse byte map, so a
// test can lay out an image anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "camera/CameraLibrary.h"

struct RecordedCall {
  enum Kind { READ_REGISTERS, READ_MEMORY, WRITE_MEMORY, OTHER } kind;
  std::uint32_t address;            // the first register address for ReadRegisters
  std::uint32_t size;               // bytes, or registers for ReadRegisters
  std::vector<std::uint8_t> bytes;  // written, or served
};

struct RecordingCamera {
  std::map<std::uint32_t, std::uint32_t> registers;
  std::map<std::uint32_t, std::uint8_t> memory;  // unset bytes read as 0
  std::vector<RecordedCall> calls;
  std::size_t failCall = SIZE_MAX;  // 0-based index of the transfer call that fails
  std::uint32_t failStatus = STATUS_FAILURE;

  // The one camera that the exports work on; reset by Reset().
  static RecordingCamera& Instance();
  static void Reset();
  static CameraLibraryExports Exports();

  void PutMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> MemoryAt(std::uint32_t address, std::size_t size) const;
};
