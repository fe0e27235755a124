#include "camera/CameraListing.h"

#include <cstring>

namespace {

// Room for a bench of cameras in one call; more only when more are there.
constexpr std::uint32_t FIRST_LIST_CAPACITY = 64;
// A count beyond any bench of cameras is a fault, not a list to make room for.
constexpr std::uint32_t MOST_CAMERAS = 65536;

}  // namespace

std::string CameraLabel(const CameraInfoRecord& record) {
  const void* nul = std::memchr(record.label, '\0', sizeof(record.label));
  const std::size_t length =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - record.label) : sizeof(record.label);
  return std::string(record.label, length);
}

bool HeldByAnotherProgram(const CameraInfoRecord& record) { return (record.accessBits & AccessControl) == 0; }

std::uint32_t ListAllCameras(const CameraLibrary& library, std::vector<CameraInfoRecord>& records) {
  records.assign(FIRST_LIST_CAPACITY, CameraInfoRecord{});
  for (;;) {
    std::uint32_t count = 0;
    const auto capacity = static_cast<std::uint32_t>(records.size());
    // Records are only trusted from a call that succeeded.
    const std::uint32_t status = library.ListCameras(records.data(), capacity, count);
    if (status != STATUS_OK) {
      records.clear();
      return status;
    }
    if (count <= capacity) {
      records.resize(count);
      return STATUS_OK;
    }
    if (count > MOST_CAMERAS) {
      records.clear();
      return STATUS_FAILURE;
    }
    records.assign(count, CameraInfoRecord{});
  }
}
