// Dark frames grouped by the exposure their files state (--dark-at auto):
// files built byte by byte, grouped as their pages say, refused by name.
#include "finder/frames/StatedExposures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "finder/frames/tests/TiffBytes.h"
#include "sim/tests/SimTestSupport.h"

namespace {

using testing::HasSubstr;

// The first time sits in the EXIF directory and the second in the page's own, so tests that mix
// the two cover both places.
const TiffPage AT_10MS{std::nullopt, StatedTime{1, 100}};
const TiffPage AT_1S{StatedTime{1000000, 1000000}, std::nullopt};

TEST(StatedExposures, FilesAreGroupedByTheExposureTheirPagesState) {
  ScratchFolder folder;
  const std::string a = folder.File("a.tif"), b = folder.File("b.tif"), c = folder.File("c.tif");
  WriteFile(a, BuildTiff({AT_10MS}).bytes);
  WriteFile(b, BuildTiff({AT_1S, AT_1S}, true).bytes);                    // a stack at one exposure
  WriteFile(c, BuildTiff({{StatedTime{10, 1000}, std::nullopt}}).bytes);  // 10 ms written otherwise
  std::vector<DarkGroup> groups = {{0.5, {"named.pgm"}}};
  std::string error;
  // b comes first, so its 1 s group precedes the 10 ms group: new groups follow the order of the
  // files, not of the exposures. 1/100 and 10/1000 are one exposure by value, which puts a and c
  // together.
  ASSERT_TRUE(GroupByStatedExposure({b, a, c}, groups, error)) << error;
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].exposure, 0.5);  // groups named before are kept
  EXPECT_EQ(groups[1].exposure, 1.0);
  // Both pages of b state 1 s, yet its path is listed once.
  EXPECT_EQ(groups[1].paths, std::vector<std::string>{b});
  EXPECT_EQ(groups[2].exposure, 0.01);
  EXPECT_EQ(groups[2].paths, (std::vector<std::string>{a, c}));
}

TEST(StatedExposures, AFileWithoutOneOrWithPagesApartIsRefusedByName) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // after the file's name
  };
  // Pages count from 1 in the messages. A file that states nothing on its one page is refused
  // without a page number, and a PGM gets that same message, not a complaint about its format.
  const Case cases[] = {
      {"frame.pgm", "P5\n1 1\n255\n\x01",
       ": it states no exposure time (a TIFF page's ExposureTime tag, 33434): give its exposure with --dark-at TIME"},
      {"plain.tif", BuildTiff({{}}).bytes, ": it states no exposure time"},
      {"stack.tif", BuildTiff({AT_10MS, AT_10MS, {}}).bytes, ": page 3 states no exposure time"},
      {"bracket.tif", BuildTiff({AT_10MS, AT_1S}).bytes,
       ": page 2 states 1 s, but page 1 states 10 ms: a file's pages are read as one stack at one exposure"},
      {"spoilt.tif", BuildTiff({{std::nullopt, StatedTime{1, 0}}}).bytes,
       ": page 1: its exposure time 1/0 has a zero denominator"},
  };
  for (const Case& c : cases) {
    const std::string path = folder.File(c.name);
    WriteFile(path, c.bytes);
    std::vector<DarkGroup> groups;
    std::string error;
    // A good file goes before the bad one, so groups staying empty shows that a refusal doesn't
    // leave behind a group made on the way.
    WriteFile(folder.File("fine.tif"), BuildTiff({AT_10MS}).bytes);
    EXPECT_FALSE(GroupByStatedExposure({folder.File("fine.tif"), path}, groups, error)) << c.name;
    // The path must stand directly before the fault, so that the user learns which of several
    // files to mend.
    EXPECT_THAT(error, HasSubstr(path + c.error)) << c.name;
    EXPECT_TRUE(groups.empty()) << c.name;
  }
  std::vector<DarkGroup> groups;
  std::string error;
  // A file that can't be opened is refused in the same form, path first.
  EXPECT_FALSE(GroupByStatedExposure({folder.File("missing.tif")}, groups, error));
  EXPECT_THAT(error, HasSubstr(folder.File("missing.tif") + ": cannot open it"));
}

}  // namespace
