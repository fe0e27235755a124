// Detection's limits as the registers give them: the capacity in units, and
// a capacity no camera can hold taken as a failed read rather than wrapped.
#include "camera/CameraCheck.h"

#include <gtest/gtest.h>

#include "RecordingCamera.h"

namespace {

CameraHandle const HANDLE = reinterpret_cast<CameraHandle>(0x5a5a);

TEST(ReadDefectLimits, CapacityInUnitsWithoutWrapping) {
  struct Case {
    std::uint32_t capacity;
    std::uint32_t units;
  };
  // Units worked out by hand: four per entry, up to the last that 32 bits hold.
  const Case cases[] = {{0, 0},          {1, 4}, {256, 1024}, {1073741823, 4294967292u},
                        {1073741824, 0},  // 4294967296 would wrap to 0 anyway
                        {1073741825, 0},  // would wrap to 4
                        {4294967295u, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    RecordingCamera::Reset();
    RecordingCamera& camera = RecordingCamera::Instance();
    camera.registers[REG_DEFECT_CAPACITY] = c.capacity;
    camera.registers[REG_SENSOR_WIDTH] = 2048;
    camera.registers[REG_SENSOR_HEIGHT] = 1536;
    const CameraLibrary library(RecordingCamera::Exports());
    const DefectLimits limits = ReadDefectLimits(library, HANDLE);
    EXPECT_EQ(limits.capacityUnits, c.units);
    EXPECT_EQ(limits.sensorWidth, 2048);
    EXPECT_EQ(limits.sensorHeight, 1536);
  }
}

TEST(ReadDefectLimits, AFailedCapacityReadGivesNoUnits) {
  RecordingCamera::Reset();
  RecordingCamera& camera = RecordingCamera::Instance();
  camera.registers[REG_DEFECT_CAPACITY] = 256;
  camera.registers[REG_SENSOR_WIDTH] = 640;
  camera.failCall = 0;  // the capacity is read first
  const CameraLibrary library(RecordingCamera::Exports());
  const DefectLimits limits = ReadDefectLimits(library, HANDLE);
  EXPECT_EQ(limits.capacityUnits, 0u);
  EXPECT_EQ(limits.sensorWidth, 640);
  ASSERT_FALSE(camera.calls.empty());
  EXPECT_EQ(camera.calls.front().address, REG_DEFECT_CAPACITY);
}

}  // namespace
