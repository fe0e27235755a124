// The application icon group IDR_MAINFRAME (128) in Norrith.exe.
#include "ByteReader.h"
#include "NorrithImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WORD K_MAIN_ICON = 128;  // IDR_MAINFRAME

// An icon group entry as stored in a resource: 14 bytes, ending in the 16-bit id of a separate
// image resource where an .ico file would hold a file offset.
struct GroupEntry {
  uint8_t width = 0, height = 0, colourCount = 0, reserved = 0;
  uint16_t planes = 0, bitCount = 0;
  uint32_t bytesInRes = 0;
  uint16_t id = 0;
};

// Reads a 6-byte header and then count entries, so four entries take 6 + 4 * 14 = 62 bytes. A
// count larger than the data can hold fails at the first missing field; bytes after the last entry
// are ignored.
bool ParseIconGroup(const NorrithImage::Bytes& bytes, uint16_t& type, std::vector<GroupEntry>& entries) {
  ByteReader in(bytes.data, bytes.size);
  uint16_t reserved = 0, count = 0;
  if (!in.u16(reserved) || !in.u16(type) || !in.u16(count) || reserved != 0) return false;
  entries.assign(count, GroupEntry{});
  for (GroupEntry& e : entries) {
    if (!in.u8(e.width) || !in.u8(e.height) || !in.u8(e.colourCount) || !in.u8(e.reserved) || !in.u16(e.planes) ||
        !in.u16(e.bitCount) || !in.u32(e.bytesInRes) || !in.u16(e.id))
      return false;
  }
  return true;
}

// PNG stores integers high byte first: 00 00 01 00 gives 256. The caller must ensure four readable
// bytes.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Frees the icon even when a later ASSERT leaves the test early.
struct IconDestroyer {
  HICON icon;
  ~IconDestroyer() {
    if (icon) DestroyIcon(icon);
  }
};

class MainIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_.loaded()) << "cannot load " << image_.path();
    // A local view is enough here, because ParseIconGroup copies the fields into entries_.
    NorrithImage::Bytes group;
    ASSERT_TRUE(image_.resource(MAKEINTRESOURCEA(14), K_MAIN_ICON, group)) << "no U.S. English icon group 128";
    ASSERT_TRUE(ParseIconGroup(group, type_, entries_)) << "malformed icon group";
  }

  NorrithImage image_;
  uint16_t type_ = 0;
  std::vector<GroupEntry> entries_;
};

// Index i here must match entry i of the group; both tests rely on that order.
const int K_SIZES[] = {256, 48, 32, 16};

TEST_F(MainIcon, GroupListsFourTrueColourSizesLargestFirst) {
  EXPECT_EQ(type_, 1) << "1 is an icon, 2 a cursor";
  ASSERT_EQ(entries_.size(), 4u);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const int size = K_SIZES[i];
    // The size field is one byte, so 256 does not fit and is stored as 0.
    const uint8_t stored = size == 256 ? 0 : static_cast<uint8_t>(size);
    SCOPED_TRACE(std::to_string(size) + " px");
    EXPECT_EQ(entries_[i].width, stored);
    EXPECT_EQ(entries_[i].height, stored);
    EXPECT_EQ(entries_[i].colourCount, 0);
    EXPECT_EQ(entries_[i].planes, 1);
    EXPECT_EQ(entries_[i].bitCount, 32);
  }
}

// Each image is present, has the group's size, is PNG (256) or a 32-bit DIB
// of the right dimensions, and the system can make an icon of it.
TEST_F(MainIcon, ImagesAreDecodable) {
  ASSERT_EQ(entries_.size(), 4u);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const int size = K_SIZES[i];
    SCOPED_TRACE(std::to_string(size) + " px");
    NorrithImage::Bytes data;
    ASSERT_TRUE(image_.resource(MAKEINTRESOURCEA(3), entries_[i].id, data)) << "no icon image " << entries_[i].id;
    EXPECT_EQ(data.size, entries_[i].bytesInRes);
    // Covers the fixed reads below: the PNG branch reaches byte 24 and the DIB branch copies a
    // 40-byte header.
    ASSERT_GE(data.size, 40u);
    if (size == 256) {
      const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      EXPECT_EQ(std::memcmp(data.data, signature, sizeof signature), 0) << "not PNG-compressed";
      // After the 8-byte signature come a 4-byte chunk length and the type at 12, then width at 16
      // and height at 20.
      EXPECT_EQ(std::memcmp(data.data + 12, "IHDR", 4), 0);
      EXPECT_EQ(BigEndian32(data.data + 16), 256u);
      EXPECT_EQ(BigEndian32(data.data + 20), 256u);
    } else {
      BITMAPINFOHEADER header;
      std::memcpy(&header, data.data, sizeof header);
      EXPECT_EQ(header.biSize, sizeof header);
      EXPECT_EQ(header.biWidth, size);
      EXPECT_EQ(header.biHeight, 2 * size) << "colour rows plus AND-mask rows";
      EXPECT_EQ(header.biBitCount, 32);
      EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
      // Mask rows hold one bit per pixel, padded to 32 bits: 48 pixels take 8 bytes, 16 take 4.
      // For size 48 the total is 40 + 9216 + 384 = 9640 bytes.
      const size_t maskStride = ((size + 31) / 32) * 4;
      EXPECT_EQ(data.size, sizeof header + size * size * 4u + size * maskStride);
    }
    IconDestroyer icon{CreateIconFromResourceEx(const_cast<PBYTE>(data.data), static_cast<DWORD>(data.size), TRUE,
                                                0x00030000, size, size, LR_DEFAULTCOLOR)};
    ASSERT_NE(icon.icon, nullptr) << "error " << GetLastError();
    ICONINFO info = {};
    // GetIconInfo creates bitmaps that the caller must delete, separately from the icon.
    ASSERT_TRUE(GetIconInfo(icon.icon, &info));
    BITMAP colour = {};
    // Not fatal, so that the mask bitmap below is still released when there is no colour bitmap.
    EXPECT_NE(info.hbmColor, nullptr);
    if (info.hbmColor) {
      GetObjectA(info.hbmColor, sizeof colour, &colour);
      EXPECT_EQ(colour.bmWidth, size);
      EXPECT_EQ(colour.bmHeight, size);
      DeleteObject(info.hbmColor);
    }
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
}

}  // namespace
