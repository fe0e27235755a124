/*
 * Decodes a picture file through WIC one page at a time and hands each page out as rows of 16-bit
 * grey samples. Opening goes from COM and the factory to the decoder and then to page 0, whose
 * pixel format decides whether a converter stands before the frame and which layout DecodeRow
 * unpacks. ReadRow copies one row into bytes_ and unpacks it from there. NextFrame moves on one
 * page and insists on the size and pixel format of the first. Once error_ is set, both refuse
 * further work.
 */
#include "finder/frames/win/WicFrameReader.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "finder/frames/FrameSize.h"
#include "finder/frames/RowSamples.h"
#include "finder/frames/win/ComHandles.h"

namespace {

// HRESULT is signed and failures are negative, so the cast is what gives the usual eight digits:
// E_FAIL prints as 0x80004005. That is 10 characters and a terminator, which fit in 16.
std::string Hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Serves the error texts only and has no part in choosing how a page is read. A format missing
// from the table still gives a phrase that fits the sentence.
std::string PixelFormatName(const WICPixelFormatGUID& format) {
  struct Named {
    const GUID* guid;
    const char* name;
  };
  static const Named NAMES[] = {
      {&GUID_WICPixelFormatBlackWhite, "1-bit black and white"},
      {&GUID_WICPixelFormat2bppGray, "2-bit grey"},
      {&GUID_WICPixelFormat4bppGray, "4-bit grey"},
      {&GUID_WICPixelFormat1bppIndexed, "1-bit indexed"},
      {&GUID_WICPixelFormat2bppIndexed, "2-bit indexed"},
      {&GUID_WICPixelFormat4bppIndexed, "4-bit indexed"},
      {&GUID_WICPixelFormat8bppIndexed, "8-bit indexed"},
      {&GUID_WICPixelFormat16bppBGR555, "16-bit BGR 555"},
      {&GUID_WICPixelFormat16bppBGR565, "16-bit BGR 565"},
      {&GUID_WICPixelFormat24bppBGR, "24-bit BGR"},
      {&GUID_WICPixelFormat24bppRGB, "24-bit RGB"},
      {&GUID_WICPixelFormat32bppBGR, "32-bit BGR"},
      {&GUID_WICPixelFormat32bppBGRA, "32-bit BGRA"},
      {&GUID_WICPixelFormat32bppRGBA, "32-bit RGBA"},
      {&GUID_WICPixelFormat32bppPBGRA, "32-bit premultiplied BGRA"},
      {&GUID_WICPixelFormat32bppPRGBA, "32-bit premultiplied RGBA"},
      {&GUID_WICPixelFormat8bppGray, "8-bit grey"},
      {&GUID_WICPixelFormat16bppGray, "16-bit grey"},
      {&GUID_WICPixelFormat48bppRGB, "48-bit RGB"},
      {&GUID_WICPixelFormat48bppBGR, "48-bit BGR"},
      {&GUID_WICPixelFormat64bppRGB, "64-bit RGB"},
      {&GUID_WICPixelFormat64bppRGBA, "64-bit RGBA"},
      {&GUID_WICPixelFormat64bppBGRA, "64-bit BGRA"},
      {&GUID_WICPixelFormat64bppPRGBA, "64-bit premultiplied RGBA"},
      {&GUID_WICPixelFormat64bppPBGRA, "64-bit premultiplied BGRA"},
      {&GUID_WICPixelFormat64bppCMYK, "64-bit CMYK"},
      {&GUID_WICPixelFormat48bppRGBHalf, "48-bit RGB half float"},
      {&GUID_WICPixelFormat64bppRGBHalf, "64-bit RGB half float"},
      {&GUID_WICPixelFormat64bppRGBAHalf, "64-bit RGBA half float"},
      {&GUID_WICPixelFormat48bppRGBFixedPoint, "48-bit RGB fixed point"},
      {&GUID_WICPixelFormat48bppBGRFixedPoint, "48-bit BGR fixed point"},
      {&GUID_WICPixelFormat64bppRGBAFixedPoint, "64-bit RGBA fixed point"},
      {&GUID_WICPixelFormat16bppGrayFixedPoint, "16-bit grey fixed point"},
      {&GUID_WICPixelFormat32bppGrayFixedPoint, "32-bit grey fixed point"},
      {&GUID_WICPixelFormat96bppRGBFloat, "96-bit RGB float"},
      {&GUID_WICPixelFormat128bppRGBAFloat, "128-bit RGBA float"},
      {&GUID_WICPixelFormat128bppPRGBAFloat, "128-bit premultiplied RGBA float"},
      {&GUID_WICPixelFormat16bppGrayHalf, "16-bit grey half float"},
      {&GUID_WICPixelFormat32bppGrayFloat, "32-bit grey float"},
  };
  for (const Named& named : NAMES)
    if (IsEqualGUID(*named.guid, format)) return named.name;
  return "an unnamed pixel format";
}

// Wine's ntdll exports wine_get_version and Windows' own does not. The library is already loaded
// in each process, so a plain handle lookup is enough and nothing has to be released.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Formats of more than 8 bits a channel: read at 16 bits a sample, never
// through an 8-bit conversion.
bool DeepFormat(const WICPixelFormatGUID& format) {
  // A format missing here is converted to 8 bits a channel and loses its low bits, so a further
  // deep format must be added to the list. 16-bit grey is not listed because ChooseSamples takes
  // it before asking.
  static const GUID* const DEEP[] = {
      &GUID_WICPixelFormat48bppRGB,
      &GUID_WICPixelFormat48bppBGR,
      &GUID_WICPixelFormat64bppRGB,
      &GUID_WICPixelFormat64bppRGBA,
      &GUID_WICPixelFormat64bppBGRA,
      &GUID_WICPixelFormat64bppPRGBA,
      &GUID_WICPixelFormat64bppPBGRA,
      &GUID_WICPixelFormat64bppCMYK,
      &GUID_WICPixelFormat48bppRGBHalf,
      &GUID_WICPixelFormat64bppRGBHalf,
      &GUID_WICPixelFormat64bppRGBAHalf,
      &GUID_WICPixelFormat48bppRGBFixedPoint,
      &GUID_WICPixelFormat48bppBGRFixedPoint,
      &GUID_WICPixelFormat64bppRGBAFixedPoint,
      &GUID_WICPixelFormat16bppGrayFixedPoint,
      &GUID_WICPixelFormat32bppGrayFixedPoint,
      &GUID_WICPixelFormat16bppGrayHalf,
      &GUID_WICPixelFormat32bppGrayFloat,
      &GUID_WICPixelFormat96bppRGBFloat,
      &GUID_WICPixelFormat128bppRGBAFloat,
      &GUID_WICPixelFormat128bppPRGBAFloat,
  };
  for (const GUID* guid : DEEP)
    if (IsEqualGUID(*guid, format)) return true;
  return false;
}

// Grey saved as colour has equal channels: read as the grey it is.
bool Grey(unsigned r, unsigned g, unsigned b) { return r == g && g == b; }

// A TIFF starts with its byte order, MM for most significant byte first, then the number 42 in
// that order: a zero byte and '*'. A missing file or one under four bytes leaves zeros in head and
// gives false.
bool BigEndianTiff(const std::string& path) {
  char head[4] = {};
  std::ifstream(path, std::ios::binary).read(head, sizeof head);
  return head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == '*';
}

// How a page's samples reach the caller: grey as it is, or colour (read
// directly or through a converter) whose channels must be equal.
enum class Samples { Grey8, Grey16, Rgb48, Rgba64, Bgra32 };

// Keeps one page open at a time. OpenPage replaces the frame, the row buffer and the row count
// together, so reading only goes forward and a page once left cannot be returned to.
class WicFrameReader : public FrameReader {
 public:
  bool Open(const std::string& path, std::string& error) {
    if (!StartFactory(error) || !CreateDecoder(path, error)) return false;
    // Wine's TIFF decoder hands over the samples of a big-endian 16-bit file
    // without swapping them to the machine's order.
    bigEndianUnderWine_ = RunningUnderWine() && BigEndianTiff(path);
    if (!OpenPage(0, error)) return false;
    // Full scale follows the layout the samples are taken in: a palette page converted to BGRA
    // gets 255, a 48-bit RGB page 65535. It is set only here, as OpenPage leaves it alone.
    format_.maxValue = samples_ == Samples::Grey8 || samples_ == Samples::Bgra32 ? 255 : 65535;
    // Kept apart because OpenPage overwrites pixelFormat_ on each page.
    firstFormat_ = pixelFormat_;
    return true;
  }

  // This is the decoder's count, known before later pages are examined, so NextFrame may still
  // refuse one of them.
  std::uint32_t FrameCount() const override { return pages_; }

  // False means either the end of the pages or a fault, and only an empty Error() tells the end.
  // Rows left unread on the current page are skipped.
  bool NextFrame() override {
    if (!error_.empty() || page_ + 1 >= pages_) return false;
    // A copy, since OpenPage writes the new page's size into format_ before the two can be
    // compared.
    const FrameFormat first = format_;
    if (!OpenPage(page_ + 1, error_)) return false;
    if (format_.width != first.width || format_.height != first.height) {
      // page_ already stands at the new page and counts from 0, so index 1 is reported as page 2.
      // Setting error_ also stops ReadRow from reading this page, which is open by now.
      error_ = "page " + std::to_string(page_ + 1) + " is " + std::to_string(format_.width) + " x " +
               std::to_string(format_.height) + ", but page 1 is " + std::to_string(first.width) + " x " +
               std::to_string(first.height);
      return false;
    }
    // Compares the formats before conversion, so a 24-bit BGR page after an 8-bit grey one is
    // refused although both would give 8-bit samples. Equal formats also mean that samples_ and
    // the full scale hold for the whole stack.
    if (!IsEqualGUID(pixelFormat_, firstFormat_)) {
      error_ = "page " + std::to_string(page_ + 1) + " holds " + PixelFormatName(pixelFormat_) +
               " pixels, but page 1 holds " + PixelFormatName(firstFormat_);
      return false;
    }
    format_ = first;
    return true;
  }

  bool ReadRow(std::uint16_t* row) override {
    if (!error_.empty()) return false;
    // Asking for a row too many is a fault, not a quiet end: it sets error_, and NextFrame then
    // refuses as well. Callers must stop at Format().height.
    if (rowsRead_ == format_.height) {
      error_ = PagePrefix() + NoRowsLeft(format_.height);
      return false;
    }
    // An empty converter_ means that the frame's own bytes already have the layout in samples_.
    IWICBitmapSource* source =
        converter_ ? static_cast<IWICBitmapSource*>(converter_.Get()) : static_cast<IWICBitmapSource*>(frame_.Get());
    const WICRect rect{0, static_cast<INT>(rowsRead_), static_cast<INT>(format_.width), 1};
    // The buffer holds exactly one row, so its size serves both as the stride and as the buffer
    // length.
    const HRESULT hr =
        source->CopyPixels(&rect, static_cast<UINT>(bytes_.size()), static_cast<UINT>(bytes_.size()), bytes_.data());
    if (FAILED(hr)) {
      // Rows are named from 0 here, while pages are named from 1.
      error_ = PagePrefix() + "row " + std::to_string(rowsRead_) + " cannot be decoded (" + Hex(hr) + ")";
      return false;
    }
    // Colour shows only in the pixels, so a colour picture opens normally and is refused at its
    // first row with unequal channels. If colour begins at row 10, the caller has already received
    // ten rows.
    if (!DecodeRow(row)) {
      // A colour conversion spreads each defect over its neighbours: no
      // table of sensor pixels can come from such a picture.
      error_ = PagePrefix() + "unsupported format: a colour image (" + PixelFormatName(pixelFormat_) +
               " pixels whose red, green and blue differ), not raw sensor data; save the camera's raw (Mono or "
               "Bayer) data";
      return false;
    }
    ++rowsRead_;
    return true;
  }

 private:
  // Declared first so that COM outlives every interface below.
  ComInitialization com_;
  // Members are destroyed in reverse order, so the converter goes before the frame it reads, and
  // the factory goes last of the four.
  ComRef<IWICImagingFactory> factory_;
  ComRef<IWICBitmapDecoder> decoder_;
  ComRef<IWICBitmapFrameDecode> frame_;
  ComRef<IWICFormatConverter> converter_;
  UINT pages_ = 0;
  UINT page_ = 0;
  // The current page's format as the decoder reports it, before any conversion.
  WICPixelFormatGUID pixelFormat_{};
  WICPixelFormatGUID firstFormat_{};
  Samples samples_ = Samples::Grey8;
  bool bigEndianUnderWine_ = false;
  // One row of the current page, in the layout of samples_.
  std::vector<unsigned char> bytes_;
  // Rows handed out from the current page, and so also the index of the next one.
  std::uint32_t rowsRead_ = 0;

  // Returns false so that a caller can set the message and give up in one statement.
  static bool Fail(const std::string& message, std::string& error) {
    error = message;
    return false;
  }

  // Empty for a file of one page. With three pages and page_ at 2 it gives "page 3: ".
  std::string PagePrefix() const { return pages_ > 1 ? "page " + std::to_string(page_ + 1) + ": " : ""; }

  bool StartFactory(std::string& error) {
    if (!com_.Usable()) return Fail("COM cannot be initialized (" + Hex(com_.Result()) + ")", error);
    const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                        reinterpret_cast<void**>(factory_.Receive()));
    if (FAILED(hr)) return Fail("the imaging component is not available (" + Hex(hr) + ")", error);
    return true;
  }

  bool CreateDecoder(const std::string& path, std::string& error) {
    // This first call only measures. The length -1 makes it count the terminating null too, so the
    // vector needs no extra element.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) return Fail("its name cannot be converted", error);
    std::vector<wchar_t> widePath(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), wideLength);
    HRESULT hr = factory_->CreateDecoderFromFilename(widePath.data(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, decoder_.Receive());
    // The particular codes are tested before FAILED, which would match them as well and hide the
    // clearer message.
    if (hr == WINCODEC_ERR_COMPONENTNOTFOUND) return Fail("unsupported format: no decoder for it", error);
    // Wine's TIFF decoder refuses some layouts (16-bit grey with alpha) as a whole file.
    if (hr == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT)
      return Fail("unsupported format: its pixel format cannot be decoded here (" + Hex(hr) + ")", error);
    if (FAILED(hr)) return Fail("it cannot be decoded (" + Hex(hr) + ")", error);
    hr = decoder_->GetFrameCount(&pages_);
    if (FAILED(hr) || pages_ == 0) return Fail("it holds no image", error);
    return true;
  }

  // Makes page index the one read, and chooses how its samples are taken.
  bool OpenPage(UINT index, std::string& error) {
    // Set before anything can fail, so that PagePrefix names the page being opened.
    page_ = index;
    rowsRead_ = 0;
    // A page read directly does not touch converter_, so one left from the page before would make
    // ReadRow return that page's pixels.
    converter_.Reset();
    HRESULT hr = decoder_->GetFrame(index, frame_.Receive());
    if (FAILED(hr)) return Fail(PagePrefix() + "its image cannot be decoded (" + Hex(hr) + ")", error);
    UINT width = 0, height = 0;
    hr = frame_->GetSize(&width, &height);
    if (FAILED(hr)) return Fail(PagePrefix() + "its size cannot be read (" + Hex(hr) + ")", error);
    // Checked before the sides are cast to INT or used to size the buffer.
    if (width == 0 || height == 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE)
      return Fail(PagePrefix() + "its size " + std::to_string(width) + " x " + std::to_string(height) +
                      " is not 1 to " + std::to_string(MAX_FRAME_SIDE) + " on each side",
                  error);
    hr = frame_->GetPixelFormat(&pixelFormat_);
    if (FAILED(hr)) return Fail(PagePrefix() + "its pixel format cannot be read (" + Hex(hr) + ")", error);
    if (!ChooseSamples(error)) return false;
    format_.width = width;
    format_.height = height;
    // Counts the bytes ReadRow receives, not those in the file: an 8-bit palette page arrives as
    // BGRA, so 37 pixels take 148 bytes.
    const std::size_t bytesPerPixel = samples_ == Samples::Grey8    ? 1
                                      : samples_ == Samples::Grey16 ? 2
                                      : samples_ == Samples::Rgb48  ? 6
                                      : samples_ == Samples::Rgba64 ? 8
                                                                    : 4;
    bytes_.resize(std::size_t{width} * bytesPerPixel);
    return true;
  }

  // The first four formats are read straight from the frame and leave converter_ empty; the rest
  // need a converter.
  bool ChooseSamples(std::string& error) {
    if (IsEqualGUID(pixelFormat_, GUID_WICPixelFormat16bppGray)) return Take(Samples::Grey16);
    if (IsEqualGUID(pixelFormat_, GUID_WICPixelFormat8bppGray)) return Take(Samples::Grey8);
    if (IsEqualGUID(pixelFormat_, GUID_WICPixelFormat48bppRGB)) return Take(Samples::Rgb48);
    if (IsEqualGUID(pixelFormat_, GUID_WICPixelFormat64bppRGBA)) return Take(Samples::Rgba64);
    // Deep formats go to 16 bits a channel or are refused. Others become
    // 32-bit BGRA, and grey is taken here: Wine's converter maps 24-bit grey
    // to 8-bit grey through a gamma curve (155 becomes 205), refuses 16-bit
    // sources to 8-bit grey, and refuses 16-bit grey as a target; BGRA works
    // from every 8-bit format it decodes.
    const bool deep = DeepFormat(pixelFormat_);
    HRESULT hr = factory_->CreateFormatConverter(converter_.Receive());
    if (SUCCEEDED(hr))
      hr = converter_->Initialize(frame_.Get(), deep ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppBGRA,
                                  WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom);
    if (FAILED(hr))
      return Fail(PagePrefix() + "unsupported format: " + PixelFormatName(pixelFormat_) + " pixels cannot be read" +
                      (deep ? " at 16 bits a sample (" : " (") + Hex(hr) + ")",
                  error);
    // This must name the same layout as the target given to Initialize: 64-bit BGRA is converted
    // to RGBA and read as Rgba64, 24-bit BGR becomes Bgra32.
    return Take(deep ? Samples::Rgba64 : Samples::Bgra32);
  }

  bool Take(Samples samples) {
    samples_ = samples;
    return true;
  }

  // The argument is a byte offset into bytes_, not a sample index.
  std::uint16_t Word(std::size_t at) const {
    // WIC lays 16-bit samples in the machine's order, least significant first.
    const unsigned value = bytes_[at] | bytes_[at + 1] << 8;
    // The left shift pushes the high byte past 16 bits: 0x1234 becomes 0x123412, and the mask
    // leaves 0x3412.
    return static_cast<std::uint16_t>(bigEndianUnderWine_ ? (value << 8 | value >> 8) & 0xFFFF : value);
  }

  // False at a pixel whose colour channels differ.
  bool DecodeRow(std::uint16_t* row) const {
    const std::uint32_t width = format_.width;
    // Red can stand for the grey value because a row counts only when all three channels agree. It
    // is stored before the test, so a refused row is left partly filled.
    const auto take = [&](unsigned r, unsigned g, unsigned b, std::uint32_t x) {
      row[x] = static_cast<std::uint16_t>(r);
      return Grey(r, g, b);
    };
    switch (samples_) {
      case Samples::Grey8:
        for (std::uint32_t x = 0; x < width; ++x) row[x] = bytes_[x];
        break;
      case Samples::Grey16:
        for (std::uint32_t x = 0; x < width; ++x) row[x] = Word(2 * x);
        break;
      case Samples::Rgb48:
        for (std::uint32_t x = 0; x < width; ++x)
          if (!take(Word(6 * x), Word(6 * x + 2), Word(6 * x + 4), x)) return false;
        break;
      // The fourth word of each pixel, alpha, is skipped and does not change the grey value. Pixel
      // 2 has its channels at bytes 16, 18 and 20.
      case Samples::Rgba64:
        for (std::uint32_t x = 0; x < width; ++x)
          if (!take(Word(8 * x), Word(8 * x + 2), Word(8 * x + 4), x)) return false;
        break;
      // Blue comes first in memory: pixel 3 has blue at byte 12, green at 13 and red at 14.
      case Samples::Bgra32:
        for (std::uint32_t x = 0; x < width; ++x)
          if (!take(bytes_[4 * x + 2], bytes_[4 * x + 1], bytes_[4 * x], x)) return false;
        break;
    }
    return true;
  }
};

}  // namespace

// Constructing the reader initializes COM on the calling thread and destroying it undoes that, so
// it should also be destroyed there. A failed Open destroys it before returning.
std::unique_ptr<FrameReader> OpenWicFrameFile(const std::string& path, std::string& error) {
  auto reader = std::make_unique<WicFrameReader>();
  if (!reader->Open(path, error)) return nullptr;
  return reader;
}
