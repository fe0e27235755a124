/*
 * Opens a frame file and returns a reader chosen by the file's first bytes, not its extension, or
 * null with the reason in error. A raw layout skips that recognition, since a dump has no
 * signature to go by. The PGM and raw readers take over the stream opened here, while the Windows
 * reader is given the path.
 */
#include "finder/frames/FrameFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "finder/frames/PgmReader.h"
#include "finder/frames/RawReader.h"
#ifdef _WIN32
#include "finder/frames/win/WicFrameReader.h"
#endif

namespace {

enum class FileKind { Pgm, Tiff, Png, Bmp, Jpeg, CameraPhoto, Unknown };

FileKind KindOf(const unsigned char* head, std::size_t size) {
  // The size is checked first, so a short file is not matched on bytes that were never read.
  // Lengths are passed because some signatures contain zero bytes.
  const auto starts = [&](const char* signature, std::size_t length) {
    return size >= length && std::memcmp(head, signature, length) == 0;
  };
  // Camera photo formats: some are TIFF inside, so they are told first.
  const auto at = [&](std::size_t offset, const char* signature, std::size_t length) {
    return size >= offset + length && std::memcmp(head + offset, signature, length) == 0;
  };
  // The first of these also begins with the TIFF signature, and would be taken for TIFF if that
  // test came before.
  if ((starts("II*\0", 4) && at(8, "CR\x02", 3)) || starts("IIRO", 4) || starts("IIU\0", 4) || starts("FUJIFILM", 8) ||
      at(4, "ftypcrx", 7))
    return FileKind::CameraPhoto;
  if (starts("P", 1)) return FileKind::Pgm;  // the PGM reader names other P kinds
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return FileKind::Tiff;
  if (starts("\x89PNG\r\n\x1a\n", 8)) return FileKind::Png;
  if (starts("BM", 2)) return FileKind::Bmp;
  if (starts("\xFF\xD8\xFF", 3)) return FileKind::Jpeg;
  return FileKind::Unknown;
}

}  // namespace

std::unique_ptr<FrameReader> OpenFrameFile(const std::string& path, const RawFrameLayout* raw, std::string& error) {
  std::error_code ec;
  // Some systems let a folder be opened like a file and fail only on reading. An error in this
  // check counts as no folder and is left for the open to report.
  if (std::filesystem::is_directory(std::filesystem::u8path(path), ec)) {
    error = "it is a folder, not a file";
    return nullptr;
  }
  // Cleared so that a failed open does not report an earlier call's error; the stream need not set
  // it.
  errno = 0;
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!in->is_open()) {
    error = std::string("cannot open it (") + (errno ? std::strerror(errno) : "unknown reason") + ")";
    return nullptr;
  }
  if (raw) {
    in->seekg(0, std::ios::end);
    const std::streamoff size = in->tellg();
    in->seekg(0, std::ios::beg);
    if (size < 0 || !*in) {
      error = "cannot find its size";
      return nullptr;
    }
    return OpenRawStream(std::move(in), static_cast<std::uint64_t>(size), *raw, error);
  }

  // The signatures reach 11 bytes into the file at the most (8 + 3 and 4 + 7).
  unsigned char head[12] = {};
  in->read(reinterpret_cast<char*>(head), sizeof head);
  const std::size_t got = static_cast<std::size_t>(in->gcount());
  if (got == 0) {
    error = "the file is empty";
    return nullptr;
  }
  // A file shorter than the head leaves the stream in a failed state, in which seekg would do
  // nothing.
  in->clear();
  in->seekg(0, std::ios::beg);
  const FileKind kind = KindOf(head, got);
  if (kind == FileKind::Pgm) return OpenPgmStream(std::move(in), error);
  if (kind == FileKind::Jpeg) {
    // Lossy: its blocks move and smear pixels, so no pixel of it is the sensor's.
    error =
        "unsupported format: JPEG is lossy (it moves and smears pixels), not raw sensor data; save the camera's "
        "raw (Mono or Bayer) data";
    return nullptr;
  }
  if (kind == FileKind::CameraPhoto) {
    // The camera's own processing and packing, with the masked border and
    // the colour data around the pixels: no sensor frame as the finder reads them.
    error =
        "unsupported format: a camera photo format (raw photo file), not a raw sensor frame as the finder reads "
        "it; give PGM, TIFF, PNG or BMP grey frames, or raw dumps with --raw (a raw converter's document mode "
        "writes the sensor's values as 16-bit PGM or TIFF)";
    return nullptr;
  }
  if (kind == FileKind::Unknown) {
    error = std::string("unsupported format: not PGM, TIFF, PNG or BMP") + RAW_DUMP_HINT;
    return nullptr;
  }
#ifdef _WIN32
  // Closes the file before it is opened again by its path.
  in.reset();
  return OpenWicFrameFile(path, error);
#else
  // The other kinds have returned above, so what is neither TIFF nor PNG is BMP.
  const char* name = kind == FileKind::Tiff ? "TIFF" : kind == FileKind::Png ? "PNG" : "BMP";
  error = std::string("unsupported format: ") + name + " frames are read only on Windows; convert them to PGM";
  return nullptr;
#endif
}
