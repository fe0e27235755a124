/*
 * Runs the defect table's read, write, erase and decode functions against the recording camera and
 * checks both the calls they make and the bytes they move. TableOf and ImageOf build the same
 * entries independently, one as a table and one as the expected bytes, so encoding is not checked
 * against itself alone. The fixture resets the shared camera before each test; a test then sets
 * registers, memory or a failing call, runs one function and inspects the call log. Parameterised
 * suites cover the sizes around each chunk boundary and a failure at each transfer.
 */
#include "camera/DefectTableImage.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordingCamera.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The markers are copied from the library's own constants;
// WriteOfOneEntryIsItsBigEndianRecordAndTheEndMarker is what pins the end marker's actual bytes.
const Bytes END_MARKER(DEFECT_END_MARKER, DEFECT_END_MARKER + 8);
const Bytes MORE_MARKER(DEFECT_MORE_MARKER, DEFECT_MORE_MARKER + 8);
CameraHandle const HANDLE = reinterpret_cast<CameraHandle>(0x5a5a);

// One record as the camera holds it: four 16-bit fields, high byte first. Record(0x0102, 0x0304,
// 0x0506, 0x0708) gives the bytes 1 to 8.
Bytes Record(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height) {
  return {static_cast<std::uint8_t>(x >> 8),      static_cast<std::uint8_t>(x),
          static_cast<std::uint8_t>(y >> 8),      static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>(width >> 8),  static_cast<std::uint8_t>(width),
          static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// Entry i of a table of n: distinct positions, stored in reverse key order.
DefectTable TableOf(std::size_t n) {
  DefectTable table;
  for (std::size_t i = n; i-- > 0;) {
    const auto v = static_cast<std::int32_t>(i);
    // Seven y values per x keep the positions distinct, and steps of 300 make y use both of its
    // bytes. Entry 8 is x 1, y 300, width 4, height 3. ImageOf repeats this formula, so the two
    // have to change together.
    table.Store({v / 7, v % 7 * 300, 1 + v % 5, 1 + v % 3});
  }
  return table;
}

// The records of entries 0..n-1 of TableOf, in key order.
Bytes ImageOf(std::size_t n) {
  Bytes image;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint16_t>(i);
    const Bytes r = Record(v / 7, v % 7 * 300, 1 + v % 5, 1 + v % 3);
    image.insert(image.end(), r.begin(), r.end());
  }
  return image;
}

// The library is built before SetUp resets the camera. That order does no harm, because the
// exported functions look the camera up at each call.
class DefectTableImage : public ::testing::Test {
 protected:
  void SetUp() override { RecordingCamera::Reset(); }
  RecordingCamera& camera() { return RecordingCamera::Instance(); }
  const std::vector<RecordedCall>& calls() { return camera().calls; }

  CameraLibrary library_{RecordingCamera::Exports()};
};

// --- reading ---------------------------------------------------------------

struct ReadCase {
  std::uint32_t count;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;  // address, size
};

// GoogleTest uses this to name the parameter in its output, where it would otherwise print raw
// bytes.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << "count " << c.count; }

class ReadTransfers : public DefectTableImage, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTransfers, FollowTheCountInChunksOf536) {
  const ReadCase& c = GetParam();
  camera().registers[REG_DEFECT_COUNT] = c.count;
  camera().PutMemory(DEFECT_TABLE_BASE, ImageOf(c.count));
  // Entries already in the table have to be gone after the read, even when the count is 0.
  DefectTable table = TableOf(3);

  ASSERT_TRUE(ReadDefectTable(library_, HANDLE, table));

  // One register read comes before the memory reads, hence the 1 added here and to the indices
  // below.
  ASSERT_EQ(calls().size(), 1 + c.reads.size());
  EXPECT_EQ(calls()[0].kind, RecordedCall::READ_REGISTERS);
  EXPECT_EQ(calls()[0].address, REG_DEFECT_COUNT);
  EXPECT_EQ(calls()[0].size, 1u);
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    EXPECT_EQ(calls()[1 + i].kind, RecordedCall::READ_MEMORY) << i;
    EXPECT_EQ(calls()[1 + i].address, c.reads[i].first) << i;
    EXPECT_EQ(calls()[1 + i].size, c.reads[i].second) << i;
  }
  EXPECT_EQ(EncodeDefectImage(table), ImageOf(c.count));
}

// 536 bytes hold 67 records, so 67 and 134 fill their transfers exactly and must not be followed
// by an empty one, while 68 spills a single record. 200 records are 1600 bytes: 536, 536 and 528.
const ReadCase READ_CASES[] = {
    {0, {}},
    {1, {{0x19300, 8}}},
    {67, {{0x19300, 536}}},
    {68, {{0x19300, 536}, {0x19300 + 536, 8}}},
    {134, {{0x19300, 536}, {0x19300 + 536, 536}}},
    {200, {{0x19300, 536}, {0x19300 + 536, 536}, {0x19300 + 1072, 528}}},
};
INSTANTIATE_TEST_SUITE_P(Counts, ReadTransfers, ::testing::ValuesIn(READ_CASES));

TEST_F(DefectTableImage, ReadKeepsTheLastRecordOfAPositionAndOrdersByKey) {
  camera().registers[REG_DEFECT_COUNT] = 4;
  camera().PutMemory(DEFECT_TABLE_BASE, Concat({Record(9, 2, 1, 1), Record(40000, 1, 3, 3), Record(9, 2, 4, 1),
                                                Record(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF)}));
  DefectTable table;
  ASSERT_TRUE(ReadDefectTable(library_, HANDLE, table));
  // The order is that of x taken as a signed 16-bit number: 40000 counts as -25536, 65535 as -1,
  // and 9 comes last. The entries themselves keep the unsigned values.
  const std::vector<DefectEntry> expected = {{40000, 1, 3, 3}, {65535, 65535, 65535, 65535}, {9, 2, 4, 1}};
  std::vector<DefectEntry> read;
  for (const auto& keyed : table) read.push_back(keyed.second);
  EXPECT_EQ(read, expected);
}

TEST_F(DefectTableImage, ReadDoesNotStopAtMarkers) {
  camera().registers[REG_DEFECT_COUNT] = 2;
  // Read as a record, the end marker is position 65535, 65535 with no width or height. The count
  // alone decides how much is read, so it becomes an entry like any other.
  camera().PutMemory(DEFECT_TABLE_BASE, Concat({END_MARKER, Record(1, 1, 1, 1)}));
  DefectTable table;
  ASSERT_TRUE(ReadDefectTable(library_, HANDLE, table));
  EXPECT_EQ(table.Count(), 2u);
}

class ReadFailure : public DefectTableImage, public ::testing::WithParamInterface<std::size_t> {};

// The parameter is the index of the failing call, 0 being the register read. The later cases fail
// after whole chunks have arrived, and none of those records may stay in the table.
TEST_P(ReadFailure, EndsTheReadWithAnEmptyTable) {
  // 140 records: the register, then 536, 536 and 48 bytes.
  camera().registers[REG_DEFECT_COUNT] = 140;
  camera().PutMemory(DEFECT_TABLE_BASE, ImageOf(140));
  camera().failCall = GetParam();
  camera().failStatus = STATUS_TIMED_OUT;
  DefectTable table = TableOf(5);

  EXPECT_FALSE(ReadDefectTable(library_, HANDLE, table));
  EXPECT_TRUE(table.Empty());
  // Nothing is tried again or read on after the failing call.
  EXPECT_EQ(calls().size(), GetParam() + 1);
}
INSTANTIATE_TEST_SUITE_P(EachTransfer, ReadFailure, ::testing::Values(0, 1, 2, 3));

struct BoundCase {
  std::uint32_t count;
  bool read;
};

class ReadBound : public DefectTableImage, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(ReadBound, RefusesCountsBeyondAnyTableWithoutReadingMemory) {
  camera().registers[REG_DEFECT_COUNT] = GetParam().count;
  DefectTable table = TableOf(2);
  EXPECT_EQ(ReadDefectTable(library_, HANDLE, table), GetParam().read);
  if (GetParam().read) {
    // Adding 535 before dividing rounds up to whole transfers of 536 bytes. The count is widened
    // first so that the product is not limited to 32 bits.
    EXPECT_EQ(calls().size(), 1 + (std::size_t{GetParam().count} * 8 + 535) / 536);
    EXPECT_EQ(table.Count(), 1u);  // all-zero records share one position
  } else {
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_TRUE(table.Empty());
  }
}

const BoundCase BOUND_CASES[] = {
    {MAX_DEFECT_IMAGE_RECORDS, true},
    {MAX_DEFECT_IMAGE_RECORDS + 1, false},
    {0x20000000, false},  // 8 * N is exactly 2^32
    {0x20000043, false},  // 8 * N wraps to 536
    {0xFFFFFFFF, false},
};
INSTANTIATE_TEST_SUITE_P(Counts, ReadBound, ::testing::ValuesIn(BOUND_CASES));

// --- writing ---------------------------------------------------------------

struct WriteCase {
  std::size_t entries;
  // address, records in the transfer, marker that ends it
  struct Transfer {
    std::uint32_t address;
    std::size_t records;
    bool end;
  };
  std::vector<Transfer> transfers;
};

std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.entries << " entries"; }

class WriteTransfers : public DefectTableImage, public ::testing::WithParamInterface<WriteCase> {};

// A group is 66 records and an 8-byte marker, 536 bytes in all, one record fewer than a read
// transfer carries.
TEST_P(WriteTransfers, SendGroupsOf66RecordsEachEndingInAMarker) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(WriteDefectTable(library_, HANDLE, TableOf(c.entries)), STATUS_OK);

  const Bytes image = ImageOf(c.entries);
  ASSERT_EQ(calls().size(), c.transfers.size());
  std::size_t record = 0;
  for (std::size_t i = 0; i < c.transfers.size(); ++i) {
    const auto& expected = c.transfers[i];
    const RecordedCall& call = calls()[i];
    EXPECT_EQ(call.kind, RecordedCall::WRITE_MEMORY);
    EXPECT_EQ(call.address, expected.address) << i;
    EXPECT_EQ(call.size, expected.records * 8 + 8) << i;
    EXPECT_EQ(call.bytes,
              Concat({Slice(image, record * 8, expected.records * 8), expected.end ? END_MARKER : MORE_MARKER}))
        << i;
    record += expected.records;
  }
  // What the camera then holds: the records, then the end marker; an empty
  // table touches nothing.
  if (c.entries == 0) {
    EXPECT_TRUE(camera().memory.empty());
  } else {
    // No marker is left between groups, since each group starts on the marker that ended the one
    // before: the second is at 528, which is 66 times 8.
    EXPECT_EQ(camera().MemoryAt(DEFECT_TABLE_BASE, image.size() + 8), Concat({image, END_MARKER}));
  }
}

// 66 and 132 entries fill their last group exactly, and that group has to carry the end marker
// itself with no further transfer. One entry more turns it into a group that ends in the other
// marker.
const WriteCase WRITE_CASES[] = {
    {0, {}},
    {1, {{0x19300, 1, true}}},
    {65, {{0x19300, 65, true}}},
    {66, {{0x19300, 66, true}}},
    {67, {{0x19300, 66, false}, {0x19300 + 528, 1, true}}},
    {132, {{0x19300, 66, false}, {0x19300 + 528, 66, true}}},
    {133, {{0x19300, 66, false}, {0x19300 + 528, 66, false}, {0x19300 + 1056, 1, true}}},
};
INSTANTIATE_TEST_SUITE_P(Sizes, WriteTransfers, ::testing::ValuesIn(WRITE_CASES));

TEST_F(DefectTableImage, WriteOfOneEntryIsItsBigEndianRecordAndTheEndMarker) {
  DefectTable table;
  table.Store({0x0102, 0x0304, 0x0506, 0x0708});
  EXPECT_EQ(WriteDefectTable(library_, HANDLE, table), STATUS_OK);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].address, 0x19300u);
  EXPECT_EQ(calls()[0].bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(DefectTableImage, WriteGoesInKeyOrderWithLow16BitsOfEachField) {
  DefectTable table;
  // 0x10002 does not fit in 16 bits and is written as 2; -1 is written as 0xFFFF. This entry is
  // stored first but goes out second, because 40000 sorts before 5.
  table.Store({5, 6, 0x10002, -1});
  table.Store({40000, 7, 1, 1});
  EXPECT_EQ(WriteDefectTable(library_, HANDLE, table), STATUS_OK);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].bytes, Concat({Record(40000, 7, 1, 1), Record(5, 6, 2, 0xFFFF), END_MARKER}));
}

struct WriteFailureCase {
  std::size_t failingTransfer;
  std::uint32_t status;
};

class WriteFailure : public DefectTableImage, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailure, ReturnsTheFirstFailingStatusAndWritesNothingMore) {
  camera().failCall = GetParam().failingTransfer;
  camera().failStatus = GetParam().status;
  // 133 entries take three transfers, so each index from 0 to 2 can fail. The status comes back as
  // given, even 0xDEADBEEF, which is none of the named ones.
  EXPECT_EQ(WriteDefectTable(library_, HANDLE, TableOf(133)), GetParam().status);
  EXPECT_EQ(calls().size(), GetParam().failingTransfer + 1);
}

const WriteFailureCase WRITE_FAILURES[] = {
    {0, STATUS_FORMAT_REFUSED}, {1, STATUS_FORMAT_REFUSED}, {2, STATUS_FORMAT_REFUSED},
    {0, STATUS_NO_CAMERA},      {1, STATUS_TIMED_OUT},      {2, 0xDEADBEEF},
};
INSTANTIATE_TEST_SUITE_P(EachTransfer, WriteFailure, ::testing::ValuesIn(WRITE_FAILURES));

TEST_F(DefectTableImage, WrittenTableReadsBackTheSame) {
  const DefectTable original = TableOf(500);
  ASSERT_EQ(WriteDefectTable(library_, HANDLE, original), STATUS_OK);
  // Writing the table changes memory only, so the count register has to be set by hand before
  // reading back. 500 entries need eight transfers each way, with different boundaries for writing
  // and reading.
  camera().registers[REG_DEFECT_COUNT] = 500;
  DefectTable read;
  ASSERT_TRUE(ReadDefectTable(library_, HANDLE, read));
  EXPECT_EQ(EncodeDefectImage(read), EncodeDefectImage(original));
}

// --- erasing ---------------------------------------------------------------

TEST_F(DefectTableImage, EraseWritesTheEndMarkerAloneAtTheBase) {
  // Erasing has to make its one write, whereas writing an empty table makes none and would leave
  // the old records in place.
  EXPECT_TRUE(EraseDefectTable(library_, HANDLE));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].kind, RecordedCall::WRITE_MEMORY);
  EXPECT_EQ(calls()[0].address, 0x19300u);
  EXPECT_EQ(calls()[0].bytes, END_MARKER);
}

TEST_F(DefectTableImage, EraseReportsAFailedWrite) {
  camera().failCall = 0;
  camera().failStatus = STATUS_FORMAT_REFUSED;
  EXPECT_FALSE(EraseDefectTable(library_, HANDLE));
  EXPECT_EQ(calls().size(), 1u);
}

// --- image conversion ------------------------------------------------------

TEST(DecodeDefectImage, AddsWholeRecordsOnlyAndKeepsWhatTheTableHeld) {
  DefectTable table;
  table.Store({1, 1, 1, 1});
  // The second record replaces the entry already held at 1, 1, and the three trailing bytes are
  // too few for a record and are ignored. Decoding adds to the table and does not clear it first.
  const Bytes image = Concat({Record(2, 2, 2, 2), Record(1, 1, 3, 3), Bytes{9, 9, 9}});
  DecodeDefectImage(image.data(), image.size(), table);
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.begin()->second, (DefectEntry{1, 1, 3, 3}));
}

}  // namespace
