/*
 * Walks a TIFF's chain of page directories and collects the exposure time stated for each page.
 * ReadTiffExposureTimes checks the header, sets the byte order, then follows the next-page offsets
 * until one is 0. ReadDirectory scans one directory's entries and hands the exposure tag to
 * ReadExposure; where a page points to an EXIF directory, the same function reads that too.
 * Offsets come from the file itself, so reads go through TiffBytes, which holds them to the file's
 * size.
 */
#include "finder/frames/TiffExposure.h"

#include <cstring>
#include <set>

#include "finder/frames/ExposureTime.h"

namespace {

constexpr std::uint16_t TYPE_LONG = 4, TYPE_RATIONAL = 5, TYPE_IFD = 13;
// An entry is a 2-byte tag, a 2-byte type, a 4-byte count and 4 bytes holding the value or its
// offset, hence the +2, +4 and +8 below.
constexpr std::uint64_t ENTRY_BYTES = 12;
// Far more pages than any stack of frames; a bound on the work a file can ask for.
constexpr std::size_t MAX_PAGES = 65536;

// The file's bytes by offset, each read checked against the file's size.
class TiffBytes {
 public:
  TiffBytes(std::istream& in, std::uint64_t size) : in_(in), size_(size) {}

  std::uint64_t Size() const { return size_; }
  void SetBigEndian(bool big) { big_ = big; }

  bool Read(std::uint64_t at, std::size_t count, unsigned char* out) {
    // Subtracting instead of adding keeps a huge offset from wrapping round. With a size of 100,
    // reading 4 bytes at 98 fails because 4 is more than the 2 left.
    if (at > size_ || count > size_ - at) return false;
    // An earlier short read leaves the stream's fail bit set, and without clearing it this read
    // would fail as well.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at), std::ios::beg);
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return in_.gcount() == static_cast<std::streamsize>(count);
  }
  bool Word(std::uint64_t at, std::uint16_t& value) {
    unsigned char b[2];
    if (!Read(at, 2, b)) return false;
    value = static_cast<std::uint16_t>(big_ ? b[0] << 8 | b[1] : b[1] << 8 | b[0]);
    return true;
  }
  bool Long(std::uint64_t at, std::uint32_t& value) {
    unsigned char b[4];
    if (!Read(at, 4, b)) return false;
    // The bytes are widened before shifting, as a byte of 128 or more moved up 24 bits does not
    // fit a signed 32-bit int.
    value = big_ ? std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3]
                 : std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
    return true;
  }

 private:
  std::istream& in_;
  std::uint64_t size_;
  bool big_ = false;
};

bool Fail(const std::string& message, std::string& error) {
  error = message;
  return false;
}

std::string Beyond(const std::string& what, std::uint64_t at, std::uint64_t size) {
  return what + " at offset " + std::to_string(at) + " runs past the file's " + std::to_string(size) + " bytes";
}

// What one directory states: its exposure and, for a page's own, where its EXIF directory is.
struct DirectoryFields {
  // An empty optional means the tag has not been met, which is also how a repeated tag is noticed.
  // A next of 0 ends the chain.
  std::optional<double> exposure;
  std::optional<std::uint32_t> exif;
  std::uint32_t next = 0;
};

bool ReadExposure(TiffBytes& f, std::uint64_t entry, const std::string& where, std::optional<double>& exposure,
                  std::string& error) {
  std::uint16_t type = 0;
  std::uint32_t count = 0, at = 0, numerator = 0, denominator = 0;
  // The results can be ignored because ReadDirectory has already checked that the whole entry lies
  // within the file. Should the type still not be read, it stays 0 and is refused below.
  f.Word(entry + 2, type);
  f.Long(entry + 4, count);
  f.Long(entry + 8, at);
  if (type != TYPE_RATIONAL || count != 1)
    return Fail(where + ": its exposure time (tag 33434) is not one rational but " + std::to_string(count) +
                    " value(s) of type " + std::to_string(type),
                error);
  if (exposure) return Fail(where + ": its exposure time (tag 33434) is given twice", error);
  // The sum is made in 64 bits: an offset of 4294967295 plus 4 would wrap to 3 in 32 bits and read
  // the header as a denominator.
  if (!f.Long(at, numerator) || !f.Long(std::uint64_t{at} + 4, denominator))
    return Fail(where + ": " + Beyond("its exposure time's value", at, f.Size()), error);
  if (denominator == 0)
    return Fail(where + ": its exposure time " + std::to_string(numerator) + "/0 has a zero denominator", error);
  const double seconds = static_cast<double>(numerator) / denominator;
  if (numerator == 0) return Fail(where + ": its exposure time is 0", error);
  // The lower limit is loosened by one part in a billion so that rounding in the division cannot
  // refuse a time right at it.
  if (seconds < MIN_EXPOSURE_SECONDS * (1 - 1e-9) || seconds > MAX_EXPOSURE_SECONDS)
    return Fail(where + ": its exposure time " + std::to_string(numerator) + "/" + std::to_string(denominator) +
                    " s is not from 1 us to a day",
                error);
  exposure = seconds;
  return true;
}

// A directory at `at`: the page's own (with its next-page offset and EXIF
// pointer) or an EXIF directory (which has neither that concerns us).
bool ReadDirectory(TiffBytes& f, std::uint32_t at, bool page, const std::string& where, DirectoryFields& fields,
                   std::string& error) {
  const std::string name = page ? "its directory" : "its EXIF directory";
  std::uint16_t count = 0;
  if (!f.Word(at, count)) return Fail(where + ": " + Beyond(name, at, f.Size()), error);
  // The end of the table, plus the 4-byte next-page offset for a page. A page directory at 8 with
  // 2 entries ends at 8 + 2 + 24 + 4 = 38. Checking this once covers the entry reads in the loop.
  const std::uint64_t end = std::uint64_t{at} + 2 + count * ENTRY_BYTES + (page ? 4 : 0);
  if (end > f.Size())
    return Fail(where + ": " + name + " of " + std::to_string(count) + " entries at offset " + std::to_string(at) +
                    " runs past the file's " + std::to_string(f.Size()) + " bytes",
                error);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t entry = std::uint64_t{at} + 2 + i * ENTRY_BYTES;
    std::uint16_t tag = 0;
    f.Word(entry, tag);
    if (tag == TIFF_EXPOSURE_TIME_TAG) {
      if (!ReadExposure(f, entry, where, fields.exposure, error)) return false;
    } else if (page && tag == TIFF_EXIF_DIRECTORY_TAG) {
      std::uint16_t type = 0;
      std::uint32_t values = 0, offset = 0;
      f.Word(entry + 2, type);
      f.Long(entry + 4, values);
      f.Long(entry + 8, offset);
      // A value already in fields.exif means the tag came twice, which is refused rather than
      // letting the last one win.
      if ((type != TYPE_LONG && type != TYPE_IFD) || values != 1 || fields.exif)
        return Fail(where + ": its EXIF directory's offset (tag 34665) is not one offset", error);
      fields.exif = offset;
    }
  }
  if (page) f.Long(end - 4, fields.next);
  return true;
}

}  // namespace

// The length is tested first since memcmp reads four bytes; the signatures contain a zero byte, so
// string comparison would stop early.
bool IsTiffSignature(const unsigned char* head, std::size_t size) {
  return size >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0);
}

// Pages are added as they are read, so after a failure the vector may hold the pages before the
// faulty one. On success it has at least one element.
bool ReadTiffExposureTimes(std::istream& in, std::uint64_t size, std::vector<std::optional<double>>& pages,
                           std::string& error) {
  pages.clear();
  TiffBytes f(in, size);
  unsigned char head[4] = {};
  if (!f.Read(0, 4, head) || !IsTiffSignature(head, 4)) return Fail("it is not a TIFF", error);
  // Must come before the first Long or Word, which decode by this flag.
  f.SetBigEndian(head[0] == 'M');
  std::uint32_t at = 0;
  if (!f.Long(4, at)) return Fail("its header is cut short", error);
  if (at == 0) return Fail("it holds no page", error);
  std::set<std::uint32_t> seen;
  while (at != 0) {
    const std::string where = "page " + std::to_string(pages.size() + 1);
    // Tested with a further directory pending, so a file of exactly 65536 pages is accepted.
    if (pages.size() == MAX_PAGES) return Fail("it holds more than " + std::to_string(MAX_PAGES) + " pages", error);
    // A chain that comes back to a directory read before would never end.
    if (!seen.insert(at).second)
      return Fail(where + ": its directory's offset " + std::to_string(at) + " is an earlier page's", error);
    DirectoryFields own;
    if (!ReadDirectory(f, at, true, where, own, error)) return false;
    std::optional<double> exposure = own.exposure;
    if (own.exif) {
      DirectoryFields exif;
      // EXIF offsets are not entered in seen, so several pages may share one EXIF directory. There
      // is no loop to fear, as pointers inside it are not followed.
      if (!ReadDirectory(f, *own.exif, false, where, exif, error)) return false;
      // TIFF/EP and raw formats built on it state the time in the page's own
      // directory, EXIF in its own; both are the same statement, and when a
      // file makes both they must agree.
      if (exif.exposure && exposure && *exif.exposure != *exposure)
        return Fail(where + " states two exposure times: " + FormatExposureTime(*exposure) +
                        " in its own directory and " + FormatExposureTime(*exif.exposure) + " in its EXIF directory",
                    error);
      if (exif.exposure) exposure = exif.exposure;
    }
    pages.push_back(exposure);
    at = own.next;
  }
  return true;
}
