/*
 * Drives the simulated camera's memory and registers directly, with no command or file between. A
 * table is cut by WriteTransfers into transfers that end in a "more" or an end marker; the camera
 * gathers them as a pending write and changes its table, count and readable image when the end
 * marker arrives and the records pass its checks. The tests write such transfers in order, then
 * look at the status, WritePending, Table, the count register and the image read back. Much of the
 * work is in showing that a refused or abandoned write leaves the earlier table alone.
 */
#include "sim/model/SimCamera.h"

#include <gtest/gtest.h>

#include "sim/tests/TableTransfers.h"

namespace {

// Starts with an empty table. Capacity counts single pixels, each costing 4 units, so the budget
// is four times this number: 4 gives 16 units.
SimCamera MakeCamera(std::uint32_t capacity = 256, std::uint32_t width = 2048, std::uint32_t height = 1536) {
  SimCameraSettings settings;
  settings.width = width;
  settings.height = height;
  settings.capacity = capacity;
  return SimCamera(settings, {});
}

std::uint32_t Count(const SimCamera& camera) {
  // A start value that no test expects as a count, so a read that reports success without storing
  // anything shows up.
  std::uint32_t value = 0xDEAD;
  EXPECT_EQ(camera.ReadRegister(REG_DEFECT_COUNT, value), STATUS_OK);
  return value;
}

std::uint32_t Write(SimCamera& camera, const Transfer& t) {
  return camera.WriteMemory(t.address, static_cast<std::uint32_t>(t.bytes.size()), t.bytes.data()).status;
}

// Reads the whole committed image back in 536-byte reads.
std::vector<std::uint8_t> ReadImage(const SimCamera& camera, std::size_t bytes) {
  std::vector<std::uint8_t> image(bytes);
  for (std::size_t at = 0; at < bytes; at += 536) {
    // The last read is cut to what remains: the 2056 bytes of 256 records and their marker take
    // three reads of 536 and one of 448.
    const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(536, bytes - at));
    EXPECT_EQ(camera.ReadMemory(DEFECT_TABLE_BASE + static_cast<std::uint32_t>(at), size, &image[at]), STATUS_OK);
  }
  return image;
}

struct WriteCase {
  std::size_t records;
  std::vector<std::uint32_t> sizes;  // of the transfers, as Norrith cuts them
};

class SimCameraWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(SimCameraWrite, TakesTheTableOnTheEndMarker) {
  const WriteCase& c = GetParam();
  SimCamera camera = MakeCamera();
  const std::vector<DefectRecord> records = PixelRecords(c.records);
  const std::vector<Transfer> transfers = WriteTransfers(records);
  ASSERT_EQ(transfers.size(), c.sizes.size());
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    EXPECT_EQ(transfers[i].bytes.size(), c.sizes[i]);
    EXPECT_EQ(Write(camera, transfers[i]), STATUS_OK) << "transfer " << i;
    const bool last = i + 1 == transfers.size();
    // Pending from the first "more" marker until the end marker, then cleared.
    EXPECT_EQ(camera.WritePending(), !last);
    if (!last) {
      EXPECT_EQ(Count(camera), 0u) << "the table changes only on completion";
    }
  }
  EXPECT_EQ(camera.Table(), records);
  EXPECT_EQ(Count(camera), c.records);
  // 8 bytes for each record plus 8 for the end marker that closes the image.
  EXPECT_EQ(ReadImage(camera, 8 * c.records + 8), ImageOf(records));
}

// A transfer holds at most 66 records and a marker, 67 x 8 = 536 bytes. So 66 records still fit in
// one, the 67th needs a second of 16 bytes, and 256 records make three full ones and a last with
// 58 records and the end marker, 472 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, SimCameraWrite,
                         testing::Values(WriteCase{1, {16}}, WriteCase{66, {536}}, WriteCase{67, {536, 16}},
                                         WriteCase{132, {536, 536}}, WriteCase{256, {536, 536, 536, 472}}));

class SimCameraWithTable : public testing::Test {
 protected:
  void SetUp() override {
    // Sends the starting table through the normal write path, so the image is committed as well as
    // the record list. The assertions matter: without a known table, "unchanged" would prove
    // nothing.
    for (const Transfer& t : WriteTransfers(previous_)) ASSERT_EQ(Write(camera_, t), STATUS_OK);
    ASSERT_EQ(Count(camera_), 3u);
  }
  void ExpectPreviousTable() {
    EXPECT_EQ(camera_.Table(), previous_);
    EXPECT_EQ(Count(camera_), 3u);
    // Three records and the end marker, 4 x 8 = 32 bytes.
    EXPECT_EQ(ReadImage(camera_, 32), ImageOf(previous_));
  }

  SimCamera camera_ = MakeCamera(64, 100, 50);  // budget 256 units
  std::vector<DefectRecord> previous_ = {{1, 2, 1, 1}, {3, 4, 1, 5}, {10, 10, 3, 3}};
};

TEST_F(SimCameraWithTable, MoreGroupThenRefusedLastTransferKeepsPreviousTable) {
  std::vector<DefectRecord> records = PixelRecords(67, 0);
  // Brings x into 0 to 99 and y into 0 to 49, the range of this 100 x 50 sensor.
  for (auto& r : records) r.x %= 100, r.y %= 50;
  // Set after the folding, which would turn an x of 100 back into 0. Being record 67, it travels
  // in the second transfer, after the first has been accepted.
  records.back() = {100, 0, 1, 1};  // x == width: refused
  const auto transfers = WriteTransfers(records);
  ASSERT_EQ(Write(camera_, transfers[0]), STATUS_OK);
  ExpectPreviousTable();  // reads see the committed table while a write is pending
  EXPECT_EQ(Write(camera_, transfers[1]), STATUS_FORMAT_REFUSED);
  EXPECT_FALSE(camera_.WritePending());
  ExpectPreviousTable();
}

TEST_F(SimCameraWithTable, MoreGroupThenNoLastTransferKeepsPreviousTable) {
  std::vector<DefectRecord> records = PixelRecords(67);
  for (auto& r : records) r.x %= 100, r.y %= 50;
  const auto transfers = WriteTransfers(records);
  ASSERT_EQ(Write(camera_, transfers[0]), STATUS_OK);
  // Drops the gathered bytes without a status; the committed table, count and image must not
  // notice.
  camera_.AbandonWrite();  // the caller closed the camera
  ExpectPreviousTable();
  // A later one-transfer write starts from the committed image, not the abandoned one.
  const Transfer one = WriteTransfers({{5, 5, 1, 1}})[0];
  ASSERT_EQ(Write(camera_, one), STATUS_OK);
  EXPECT_EQ(camera_.Table(), (std::vector<DefectRecord>{{5, 5, 1, 1}}));
}

TEST_F(SimCameraWithTable, SecondGroupAtWrongOffsetLeavesMoreMarkerAsRecordAndIsRefused) {
  std::vector<DefectRecord> records = PixelRecords(67);
  for (auto& r : records) r.x %= 100, r.y %= 50;
  auto transfers = WriteTransfers(records);
  // The second transfer normally starts at byte 528, over the "more" marker, and so replaces it.
  // Eight bytes further on, the marker stays in slot 66 with a record after it.
  transfers[1].address += 8;  // 536 bytes on: the "more" marker stays in the image
  ASSERT_EQ(Write(camera_, transfers[0]), STATUS_OK);
  EXPECT_EQ(Write(camera_, transfers[1]), STATUS_FORMAT_REFUSED);
  ExpectPreviousTable();
}

struct RefusalCase {
  const char* what;
  std::vector<DefectRecord> records;
};

// The records of each case fit in one transfer, so a refusal concerns the table itself and not how
// it was cut.
class SimCameraRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(SimCameraRefusal, RefusesWithFourAndKeepsPreviousTable) {
  SimCamera camera = MakeCamera(4, 100, 50);  // budget 16 units
  const std::vector<DefectRecord> previous = {{7, 7, 1, 1}};
  ASSERT_EQ(Write(camera, WriteTransfers(previous)[0]), STATUS_OK);
  const auto transfers = WriteTransfers(GetParam().records);
  std::uint32_t status = STATUS_OK;
  // Keeps the status of the last transfer, the one whose end marker has the table checked.
  for (const Transfer& t : transfers) status = Write(camera, t);
  EXPECT_EQ(status, STATUS_FORMAT_REFUSED);
  EXPECT_EQ(camera.Table(), previous);
  EXPECT_EQ(Count(camera), 1u);
}

// Costs are 4 units for a pixel, 6 for a line one pixel wide or high and 8 for a cluster. The
// cases about position and size stay within the 16 units, so capacity cannot be what refuses them.
// Zero sizes are refused as well as sizes above the sensor's.
INSTANTIATE_TEST_SUITE_P(
    Records, SimCameraRefusal,
    testing::Values(RefusalCase{"x at width", {{100, 0, 1, 1}}}, RefusalCase{"y at height", {{0, 50, 1, 1}}},
                    RefusalCase{"width 0", {{0, 0, 0, 1}}}, RefusalCase{"width over sensor", {{0, 0, 101, 1}}},
                    RefusalCase{"height 0", {{0, 0, 1, 0}}}, RefusalCase{"height over sensor", {{0, 0, 1, 51}}},
                    RefusalCase{"end marker inside", {{0, 0, 1, 1}, {0xFFFF, 0xFFFF, 0, 0}, {1, 1, 1, 1}}},
                    RefusalCase{"over capacity: 3 clusters = 24 > 16", {{0, 0, 2, 2}, {5, 5, 2, 2}, {9, 9, 2, 2}}},
                    RefusalCase{"over capacity: 5 pixels = 20 > 16",
                                {{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}, {4, 0, 1, 1}}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return "Case" + std::to_string(info.index); });

TEST(SimCamera, AcceptsTableThatFillsCapacityExactly) {
  SimCamera camera = MakeCamera(4, 100, 50);                                          // budget 16 units
  const std::vector<DefectRecord> fits = {{0, 0, 2, 2}, {5, 5, 1, 1}, {9, 9, 1, 1}};  // 8 + 4 + 4
  EXPECT_EQ(Write(camera, WriteTransfers(fits)[0]), STATUS_OK);
  EXPECT_EQ(camera.Table(), fits);
  // Position and size are checked separately: x 99 is below the width of 100 and a record width of
  // 100 does not exceed it, so the record is taken although it runs past the right edge.
  const std::vector<DefectRecord> edges = {{99, 49, 100, 1}, {0, 0, 1, 50}};  // 6 + 6, at the sensor's edges
  EXPECT_EQ(Write(camera, WriteTransfers(edges)[0]), STATUS_OK);
  EXPECT_EQ(camera.Table(), edges);
}

TEST(SimCamera, ZeroLimitsRefuseEveryRecordButStillErase) {
  // Each camera is copied out of the list because its elements are const and Write needs one it
  // can change. The three have no capacity, no width and no height in turn.
  for (SimCamera camera : {MakeCamera(0), MakeCamera(256, 0, 1536), MakeCamera(256, 2048, 0)}) {
    EXPECT_EQ(Write(camera, WriteTransfers({{0, 0, 1, 1}})[0]), STATUS_FORMAT_REFUSED);
    // An empty table is the end marker alone. With no record to check, the zero limits have
    // nothing to refuse.
    EXPECT_EQ(Write(camera, WriteTransfers({})[0]), STATUS_OK);
    EXPECT_EQ(Count(camera), 0u);
  }
}

TEST(SimCamera, EndMarkerAloneErases) {
  SimCamera camera = MakeCamera();
  for (const Transfer& t : WriteTransfers(PixelRecords(100))) ASSERT_EQ(Write(camera, t), STATUS_OK);
  ASSERT_EQ(Count(camera), 100u);
  const Transfer erase = WriteTransfers({})[0];
  ASSERT_EQ(erase.bytes.size(), 8u);
  EXPECT_EQ(Write(camera, erase), STATUS_OK);
  EXPECT_EQ(Count(camera), 0u);
  EXPECT_TRUE(camera.Table().empty());
  // The second slot held a record of the old table; zeros there show that the erase clears the
  // image behind the marker instead of leaving old records in it.
  EXPECT_EQ(ReadImage(camera, 16),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SimCamera, TransferEndingInNoMarkerIsRefusedAndDropsPendingWrite) {
  SimCamera camera = MakeCamera();
  const auto transfers = WriteTransfers(PixelRecords(67));
  ASSERT_EQ(Write(camera, transfers[0]), STATUS_OK);
  const std::vector<std::uint8_t> record = RecordBytes({1, 1, 1, 1});
  // Byte 528 is the right place for the second transfer, so the missing marker is what gets it
  // refused. This refusal also ends the pending write, unlike one for a bad address or size, which
  // leaves it in place.
  EXPECT_EQ(camera.WriteMemory(DEFECT_TABLE_BASE + 528, 8, record.data()).status, STATUS_FORMAT_REFUSED);
  EXPECT_FALSE(camera.WritePending());
  EXPECT_EQ(Count(camera), 0u);
}

// An address and size that the camera must turn down before it looks at the bytes, for reads as
// well as writes.
struct BadTransfer {
  const char* what;
  std::uint32_t address;
  std::uint32_t bytes;
};

class SimCameraBadTransfer : public testing::TestWithParam<BadTransfer> {};

TEST_P(SimCameraBadTransfer, IsRefusedWithTwoAndChangesNothing) {
  const BadTransfer& c = GetParam();
  SimCamera camera = MakeCamera();
  const auto first = WriteTransfers(PixelRecords(67))[0];
  ASSERT_EQ(Write(camera, WriteTransfers({{1, 1, 1, 1}})[0]), STATUS_OK);
  // Leaves a committed table of one record and a pending write of 66 side by side, so that damage
  // to either can be seen.
  ASSERT_EQ(Write(camera, first), STATUS_OK);  // a pending write that must survive the refusal

  // The 8 spare bytes keep the buffer from being empty when the size is 0.
  std::vector<std::uint8_t> bytes(c.bytes + 8, 0);
  // Ends the transfer in a proper end marker, so its absence cannot be the reason for the refusal.
  // Sizes below 8 are skipped, as the unsigned subtraction would wrap round.
  if (c.bytes >= 8) std::memcpy(&bytes[c.bytes - 8], DEFECT_END_MARKER, 8);
  EXPECT_EQ(camera.WriteMemory(c.address, c.bytes, bytes.data()).status, STATUS_INVALID_ARGUMENT) << c.what;
  // A fill pattern over the whole buffer, spare bytes included, shows any byte a refused read
  // stores.
  std::vector<std::uint8_t> out(c.bytes + 8, 0xAB);
  EXPECT_EQ(camera.ReadMemory(c.address, c.bytes, out.data()), STATUS_INVALID_ARGUMENT) << c.what;
  EXPECT_EQ(out, std::vector<std::uint8_t>(c.bytes + 8, 0xAB)) << "nothing read into the buffer";
  // A bad argument must not cost the caller the transfers already sent: the pending write stays
  // open.
  EXPECT_TRUE(camera.WritePending());
  EXPECT_EQ(camera.Table(), (std::vector<DefectRecord>{{1, 1, 1, 1}}));
}

// 544 is a multiple of 8 and fails by length alone, while 12 is short enough but not whole slots.
// The transfer past the region starts in the last slot and needs two. In the last case 0xFFFFFFF8
// + 16 wraps to 8 in 32 bits, so an end computed that way would look small.
INSTANTIATE_TEST_SUITE_P(
    Transfers, SimCameraBadTransfer,
    testing::Values(BadTransfer{"zero bytes", DEFECT_TABLE_BASE, 0}, BadTransfer{"537 bytes", DEFECT_TABLE_BASE, 537},
                    BadTransfer{"544 bytes", DEFECT_TABLE_BASE, 544}, BadTransfer{"size 12", DEFECT_TABLE_BASE, 12},
                    BadTransfer{"address +4", DEFECT_TABLE_BASE + 4, 16},
                    BadTransfer{"below the base", DEFECT_TABLE_BASE - 8, 16},
                    BadTransfer{"register address", REG_DEFECT_COUNT, 8},
                    BadTransfer{"past the region", DEFECT_TABLE_BASE + SIM_TABLE_REGION_BYTES - 8, 16},
                    BadTransfer{"wraps around", 0xFFFFFFF8u, 16}),
    [](const testing::TestParamInfo<BadTransfer>& info) { return "Case" + std::to_string(info.index); });

// What matters is which refusal comes back: STATUS_FORMAT_REFUSED means the address was accepted
// and the contents were judged, where one slot further on would give STATUS_INVALID_ARGUMENT.
TEST(SimCamera, LastSlotOfRegionIsWritable) {
  SimCamera camera = MakeCamera(SIM_MAX_TABLE_RECORDS);
  std::uint8_t marker[8];
  std::memcpy(marker, DEFECT_END_MARKER, 8);
  // An end marker in the last slot makes every earlier slot a record: here zeros, so refused.
  EXPECT_EQ(camera.WriteMemory(DEFECT_TABLE_BASE + SIM_TABLE_REGION_BYTES - 8, 8, marker).status,
            STATUS_FORMAT_REFUSED);
}

TEST(SimCamera, RegistersReadTheirValuesAndUnknownAddressesAreRefused) {
  SimCameraSettings settings;
  settings.width = 640;
  settings.height = 480;
  settings.support = 0x5;
  settings.capacity = 0xFFFFFFFF;
  // The count is planted as 70000 although the table holds one record, so the register must report
  // the planted number and not the table's size.
  SimCamera camera(settings, {{1, 2, 3, 4}}, 70000);
  const std::pair<std::uint32_t, std::uint32_t> expected[] = {{REG_SENSOR_WIDTH, 640},
                                                              {REG_SENSOR_HEIGHT, 480},
                                                              {REG_DEFECT_SUPPORT, 5},
                                                              {REG_DEFECT_CAPACITY, 0xFFFFFFFF},
                                                              {REG_DEFECT_COUNT, 70000}};
  for (const auto& [address, value] : expected) {
    std::uint32_t read = 0;
    EXPECT_EQ(camera.ReadRegister(address, read), STATUS_OK);
    EXPECT_EQ(read, value) << std::hex << address;
  }
  // The table's base is readable as memory but is no register, so it belongs with the refused
  // addresses. A refused read must also leave the caller's value untouched, hence the marked start
  // value.
  for (std::uint32_t address : {0u, 0x11020u, 0x19004u, 0x19108u, DEFECT_TABLE_BASE}) {
    std::uint32_t read = 0x1234;
    EXPECT_EQ(camera.ReadRegister(address, read), STATUS_INVALID_ARGUMENT) << std::hex << address;
    EXPECT_EQ(read, 0x1234u);
  }
  // The planted count holds until a write completes.
  EXPECT_EQ(camera.WriteMemory(DEFECT_TABLE_BASE, 8, DEFECT_END_MARKER).status, STATUS_OK);
  EXPECT_EQ(Count(camera), 0u);
}

}  // namespace
