// The exposure time a TIFF states, read from directories built here byte by
// byte; every offset and count a file gives is checked before it is used.
#include "finder/frames/TiffExposure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "finder/frames/TiffWriter.h"
#include "finder/frames/tests/TiffBytes.h"
#include "sim/tests/SimTestSupport.h"

namespace {

using testing::HasSubstr;
using Exposures = std::vector<std::optional<double>>;

struct Read {
  bool ok = false;
  Exposures pages;
  std::string error;
};

// The length goes in beside the stream; offsets and counts in the file can be held against it.
Read ReadBytes(const std::string& bytes) {
  Read r;
  std::istringstream in(bytes);
  r.ok = ReadTiffExposureTimes(in, bytes.size(), r.pages, r.error);
  return r;
}

TEST(TiffExposure, StatedInTheExifOrTheOwnDirectoryInEitherByteOrder) {
  struct Case {
    const char* name;
    std::vector<TiffPage> pages;
    bool big;
    Exposures expected;
  };
  // Times are compared by value: 1/4 and 250/1000 agree and give one 0.25. A page that states
  // nothing keeps its place as an empty entry, so the third page's 2 s stays at index 2.
  const Case cases[] = {
      {"EXIF", {{std::nullopt, StatedTime{1, 100}}}, false, {0.01}},
      {"own, big-endian", {{StatedTime{1, 10}, std::nullopt}}, true, {0.1}},
      {"both, equal", {{StatedTime{1, 4}, StatedTime{250, 1000}}}, false, {0.25}},
      {"none", {{}}, false, {std::nullopt}},
      {"pages apart",
       {{std::nullopt, StatedTime{1, 100}}, {}, {StatedTime{2, 1}, std::nullopt}},
       true,
       {0.01, std::nullopt, 2.0}},
  };
  for (const Case& c : cases) {
    const Read r = ReadBytes(BuildTiff(c.pages, c.big).bytes);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(r.pages, c.expected) << c.name;
  }
}

TEST(TiffExposure, MalformedStatementsAndOffsetsAreRefusedByName) {
  const TiffPage exif{std::nullopt, StatedTime{1, 100}};
  const TiffPage own{StatedTime{1, 100}, std::nullopt};
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // 100000 s is beyond the 86400 s of a day. Two statements on one page are refused when they
  // differ (10 ms against 20 ms), rather than one being preferred. The header cases need explicit
  // lengths because of their zero bytes.
  std::vector<Case> cases = {
      {"zero denominator", BuildTiff({{std::nullopt, StatedTime{5, 0}}}).bytes,
       "page 1: its exposure time 5/0 has a zero denominator"},
      {"zero time", BuildTiff({{StatedTime{0, 1}, std::nullopt}}).bytes, "page 1: its exposure time is 0"},
      {"beyond a day", BuildTiff({{StatedTime{100000, 1}, std::nullopt}}).bytes, "not from 1 us to a day"},
      {"a short, not a rational", BuildTiff({{StatedTime{1, 100, 3}, std::nullopt}}).bytes,
       "page 1: its exposure time (tag 33434) is not one rational but 1 value(s) of type 3"},
      {"two rationals", BuildTiff({{}, {std::nullopt, StatedTime{1, 100, 5, 2}}}).bytes,
       "page 2: its exposure time (tag 33434) is not one rational but 2"},
      {"two statements apart", BuildTiff({{StatedTime{1, 100}, StatedTime{1, 50}}}).bytes,
       "page 1 states two exposure times: 10 ms in its own directory and 20 ms in its EXIF directory"},
      {"not a TIFF", "P5\n1 1\n255\n\x01", "it is not a TIFF"},
      {"no page", std::string("II*\0\0\0\0\0", 8), "it holds no page"},
      {"cut header", std::string("II*\0\x08", 5), "its header is cut short"},
  };
  {
    // A rational takes 8 bytes. Placed 4 before the end, it starts inside the file and finishes
    // outside, so checking the start alone would not catch it.
    BuiltTiff t = BuildTiff({own});
    t.Patch32(t.ownRational[0], static_cast<std::uint32_t>(t.bytes.size()) - 4);
    cases.push_back({"rational past the end", t.bytes, "page 1: its exposure time's value at offset"});
  }
  {
    BuiltTiff t = BuildTiff({exif});
    // This offset is 16 below 2^32. Adding even an 18-byte directory in 32 bits would wrap to 2
    // and seem to lie inside the file.
    t.Patch32(t.exifPointer[0], 0xFFFFFFF0u);
    cases.push_back(
        {"EXIF directory past the end", t.bytes, "page 1: its EXIF directory at offset 4294967280 runs past"});
  }
  {
    BuiltTiff t = BuildTiff({exif, exif});
    // Page 2 now points back to the first directory at offset 8. Without a check on offsets
    // already visited, following the chain would never end.
    t.Patch32(t.next[1], 8);
    cases.push_back({"pages in a loop", t.bytes, "page 3: its directory's offset 8 is an earlier page's"});
  }
  {
    BuiltTiff t = BuildTiff({exif});
    // Byte 8, right after the header, is the low byte of the entry count in a little-endian file.
    // 255 entries of 12 bytes need 3060 bytes, far more than the file has.
    t.bytes[8] = '\xFF';  // 255 entries claimed
    cases.push_back({"entries past the end", t.bytes, "page 1: its directory of 255 entries at offset 8 runs past"});
  }
  {
    BuiltTiff t = BuildTiff({exif});
    // The EXIF rational is the last thing in the file, so both directories stay whole and just its
    // final two bytes are missing.
    t.bytes.resize(t.bytes.size() - 2);  // the rational cut
    cases.push_back({"cut file", t.bytes, "page 1: its exposure time's value at offset"});
  }
  for (const Case& c : cases) {
    const Read r = ReadBytes(c.bytes);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_THAT(r.error, HasSubstr(c.error)) << c.name;
  }
}

// The writer's frames state what they were given, read back by the reader,
// with the strip where the frame's own directory says.
TEST(TiffExposure, WrittenFramesStateTheirExposure) {
  ScratchFolder folder;
  // The times are compared exactly below, so the fraction the writer stores must give back the
  // same double, for 0.0025 as well as for whole seconds.
  for (const double seconds : {0.1, 1.0, 0.0025, 3600.0}) {
    const std::string path = folder.File("frame.tif");
    TiffWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, {3, 2, 65535}, seconds, error)) << error;
    const std::uint16_t rows[2][3] = {{1, 2, 65535}, {4, 5, 6}};
    ASSERT_TRUE(writer.WriteRow(rows[0], error) && writer.WriteRow(rows[1], error)) << error;
    // Close comes before the file is read back, so that what is checked is the finished file.
    ASSERT_TRUE(writer.Close(error)) << error;
    const std::string bytes = ReadFile(path);
    const Read r = ReadBytes(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pages, Exposures{seconds});
    // A shorter file would make size() - 12 wrap round to a huge position, and substr would throw.
    ASSERT_GE(bytes.size(), 12u);
    // The strip is the end of the file: 3 x 2 samples of two bytes, low byte first, make 12 bytes.
    // The explicit length keeps the zero bytes, without which the literal would stop after its
    // first byte.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("\x01\x00\x02\x00\xFF\xFF\x04\x00\x05\x00\x06\x00", 12));
  }
}

}  // namespace
