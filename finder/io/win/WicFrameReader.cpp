/*
 * Decodes an image file through WIC and hands it out as rows of grey samples. Opening runs a chain
 * from COM to factory, decoder, single frame and, for formats other than plain 8-bit or 16-bit
 * grey, a converter to BGRA; any failing step ends it with a message. What opening settles (bytes
 * per pixel, byte swapping, the row buffer) then steers each row read, which copies one line from
 * the converter or the frame and reduces it to grey. Two workarounds for Wine are built in.
 */
#include "finder/io/win/WicFrameReader.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "finder/io/FrameSize.h"
#include "finder/io/RowSamples.h"
#include "finder/io/win/ComHandles.h"

namespace {

std::string Hex(HRESULT result) {
  char text[16];
  // The cast matches the lX conversion; the ten characters and the terminator fit the buffer.
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Serves only the message for a format that the converter refuses, so a format absent from the
// table costs a less exact message and nothing else.
std::string PixelFormatName(const WICPixelFormatGUID& format) {
  struct Named {
    const GUID* guid;
    const char* name;
  };
  static const Named names[] = {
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
      {&GUID_WICPixelFormat48bppRGB, "48-bit RGB"},
      {&GUID_WICPixelFormat64bppRGBA, "64-bit RGBA"},
      {&GUID_WICPixelFormat16bppGrayHalf, "16-bit grey half float"},
      {&GUID_WICPixelFormat32bppGrayFloat, "32-bit grey float"},
  };
  for (const Named& named : names)
    if (IsEqualGUID(*named.guid, format)) return named.name;
  return "an unnamed pixel format";
}

bool RunningUnderWine() {
  // Wine's ntdll exports this function and Windows' own does not, so its presence tells the two
  // apart.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool BigEndianTiff(const std::string& path) {
  // The zeros matter: a file that cannot be opened, or is shorter than four bytes, leaves some of
  // them in place and the answer is false. The signature is "MM" and then 42, the code of '*',
  // with its high byte first.
  char head[4] = {};
  std::ifstream(path, std::ios::binary).read(head, sizeof head);
  return head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == '*';
}

class WicFrameReader : public FrameReader {
 public:
  // The source is the frame itself or a converter over it.
  bool Open(const std::string& path, std::string& error) {
    // Comes before the factory is created, since that call needs COM initialized on this thread.
    if (!com_.Usable()) return Fail("COM cannot be initialized (" + Hex(com_.Result()) + ")", error);
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory_.Receive()));
    if (FAILED(hr)) return Fail("the imaging component is not available (" + Hex(hr) + ")", error);

    // The first call only measures. Passing -1 for the length counts the terminator too, so the
    // second call leaves a terminated wide string. The path is taken to be in the system's ANSI
    // code page.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) return Fail("its name cannot be converted", error);
    std::vector<wchar_t> widePath(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), wideLength);

    hr = factory_->CreateDecoderFromFilename(widePath.data(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                             decoder_.Receive());
    // Told apart from the other failures so that a file of an unknown type is reported as such and
    // not by a bare code.
    if (hr == WINCODEC_ERR_COMPONENTNOTFOUND) return Fail("unsupported format: no decoder for it", error);
    if (FAILED(hr)) return Fail("it cannot be decoded (" + Hex(hr) + ")", error);
    UINT frames = 0;
    hr = decoder_->GetFrameCount(&frames);
    if (FAILED(hr) || frames == 0) return Fail("it holds no image", error);
    if (frames > 1) return Fail("it holds " + std::to_string(frames) + " images; give one frame per file", error);
    hr = decoder_->GetFrame(0, frame_.Receive());
    if (FAILED(hr)) return Fail("its image cannot be decoded (" + Hex(hr) + ")", error);

    UINT width = 0, height = 0;
    hr = frame_->GetSize(&width, &height);
    if (FAILED(hr)) return Fail("its size cannot be read (" + Hex(hr) + ")", error);
    // Also bounds the later arithmetic: with sides up to 65535, a row of four-byte pixels is at
    // most 262140 bytes and the casts to INT and UINT lose nothing.
    if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide)
      return Fail("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not 1 to " +
                      std::to_string(kMaxFrameSide) + " on each side",
                  error);

    WICPixelFormatGUID pixelFormat;
    hr = frame_->GetPixelFormat(&pixelFormat);
    if (FAILED(hr)) return Fail("its pixel format cannot be read (" + Hex(hr) + ")", error);
    if (IsEqualGUID(pixelFormat, GUID_WICPixelFormat16bppGray)) {
      bytesPerSample_ = 2;
    } else if (IsEqualGUID(pixelFormat, GUID_WICPixelFormat8bppGray)) {
      bytesPerSample_ = 1;
    } else {
      // Other formats become 32-bit BGRA, and grey is taken here: Wine's
      // converter maps 24-bit grey to 8-bit grey through a gamma curve (155
      // becomes 205), refuses 16-bit sources to 8-bit grey, and refuses
      // 16-bit grey as a target; BGRA works from every format it decodes.
      hr = factory_->CreateFormatConverter(converter_.Receive());
      if (SUCCEEDED(hr))
        hr = converter_->Initialize(frame_.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom);
      if (FAILED(hr))
        return Fail("unsupported format: " + PixelFormatName(pixelFormat) + " pixels cannot be converted (" +
                        Hex(hr) + ")",
                    error);
      bytesPerSample_ = 4;
    }
    // Wine's TIFF decoder hands over the samples of a big-endian 16-bit file
    // without swapping them to the machine's order.
    swapBytes_ = bytesPerSample_ == 2 && RunningUnderWine() && BigEndianTiff(path);
    format_.width = width;
    format_.height = height;
    format_.maxValue = bytesPerSample_ == 2 ? 65535 : 255;
    // One row without padding, so its size serves as both stride and buffer size in ReadRow; 100
    // BGRA pixels take 400 bytes.
    bytes_.resize(std::size_t{width} * bytesPerSample_);
    return true;
  }

  bool ReadRow(std::uint16_t* row) override {
    if (!error_.empty()) return false;
    if (rowsRead_ == format_.height) {
      error_ = NoRowsLeft(format_.height);
      return false;
    }
    // The converter exists only if opening needed one; otherwise the frame already delivers grey.
    IWICBitmapSource* source = converter_ ? static_cast<IWICBitmapSource*>(converter_.Get())
                                          : static_cast<IWICBitmapSource*>(frame_.Get());
    // A rectangle one row high that moves down with rowsRead_, which is raised only after a row
    // has succeeded.
    const WICRect rect{0, static_cast<INT>(rowsRead_), static_cast<INT>(format_.width), 1};
    const HRESULT hr = source->CopyPixels(&rect, static_cast<UINT>(bytes_.size()), static_cast<UINT>(bytes_.size()),
                                          bytes_.data());
    if (FAILED(hr)) {
      error_ = "row " + std::to_string(rowsRead_) + " cannot be decoded (" + Hex(hr) + ")";
      return false;
    }
    if (bytesPerSample_ == 4) {
      for (std::uint32_t x = 0; x < format_.width; ++x) {
        // The fourth byte, alpha, is not used. The weights sum to 1000 and the 500 rounds to
        // nearest, so the result stays within 255: pure red gives (76245 + 500) / 1000 = 76.
        const unsigned b = bytes_[4 * x], g = bytes_[4 * x + 1], r = bytes_[4 * x + 2];
        // Grey stays exact; colour is weighted by its luminance.
        row[x] = static_cast<std::uint16_t>(r == g && g == b ? r : (299 * r + 587 * g + 114 * b + 500) / 1000);
      }
    } else {
      // WIC lays 16-bit samples in the machine's order, least significant first.
      DecodeLittleEndianRow(bytes_.data(), format_.width, bytesPerSample_, row);
      // Undoes the decode's reading of high-byte-first data: a sample 0x1234 comes out of the
      // decode as 0x3412, and the swap restores it. The cast drops the bits that the shift pushes
      // above 16.
      if (swapBytes_)
        for (std::uint32_t x = 0; x < format_.width; ++x) row[x] = static_cast<std::uint16_t>(row[x] << 8 | row[x] >> 8);
    }
    ++rowsRead_;
    return true;
  }

 private:
  // Sets the caller's error, not error_, which is kept for faults while reading rows; the false
  // lets Open refuse in one statement.
  static bool Fail(const std::string& message, std::string& error) {
    error = message;
    return false;
  }

  // Declared first so that COM outlives every interface below.
  ComInitialization com_;
  ComRef<IWICImagingFactory> factory_;
  ComRef<IWICBitmapDecoder> decoder_;
  ComRef<IWICBitmapFrameDecode> frame_;
  // Stays null for plain grey, and ReadRow picks its source by that.
  ComRef<IWICFormatConverter> converter_;
  std::uint32_t bytesPerSample_ = 1;  // 1 or 2 grey, 4 converted BGRA
  bool swapBytes_ = false;
  std::vector<unsigned char> bytes_;
  std::uint32_t rowsRead_ = 0;
};

}  // namespace

std::unique_ptr<FrameReader> OpenWicFrameFile(const std::string& path, std::string& error) {
  auto reader = std::make_unique<WicFrameReader>();
  // A reader that failed to open is destroyed here, with the interfaces it had obtained.
  if (!reader->Open(path, error)) return nullptr;
  return reader;
}
