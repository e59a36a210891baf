/*
 * Implements a part of GDI+ on top of the GDI surfaces: images loaded from BMP files, made blank
 * or copied from a GDI bitmap, then read, changed, drawn, saved or turned back into an HBITMAP.
 * GdiplusStartup must come first, since constructors and image operations check the shared startup
 * count. Constructors cannot return an error, so they store a status that later calls report.
 * Graphics draws into the pixels its target image holds, and file access and scaling are left to
 * the codec functions.
 */
#include "platform/gdi/GdiPlus.h"

#include <atomic>
#include <cstring>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageCodec.h"

namespace zu::gdi {

namespace {

// Counts successful startups and never goes down; each new value also becomes that startup's
// token.
std::atomic<ULONG> g_startupCalls{0};
// Startups not yet matched by a shutdown. GDI+ counts as running while this is above zero.
std::atomic<LONG> g_started{0};

}  // namespace

ULONG GdiplusStartupCalls() { return g_startupCalls.load(); }

}  // namespace zu::gdi

namespace Gdiplus {

namespace {

using zu::gdi::OwnedImage;
using zu::gdi::Surface;

constexpr CLSID kBmpEncoder = {0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr GUID kImageFormatBmp = {0xB96B3CAB, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
constexpr BYTE kBmpSignature[2] = {'B', 'M'};
constexpr BYTE kBmpMask[2] = {0xFF, 0xFF};

bool Started() { return zu::gdi::g_started.load() > 0; }

// Translates a codec result into the status callers see. A corrupt file becomes InvalidParameter,
// not UnknownImageFormat, and a value outside the enumeration ends as GenericError.
Status FromCodec(zu::gdi::CodecResult r) {
  switch (r) {
    case zu::gdi::CodecResult::kOk: return Ok;
    case zu::gdi::CodecResult::kNotFound: return FileNotFound;
    case zu::gdi::CodecResult::kAccessDenied: return AccessDenied;
    case zu::gdi::CodecResult::kUnknownFormat: return UnknownImageFormat;
    case zu::gdi::CodecResult::kCorrupt: return InvalidParameter;
    case zu::gdi::CodecResult::kOutOfMemory: return OutOfMemory;
    case zu::gdi::CodecResult::kWriteFailed: return Win32Error;
  }
  return GenericError;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// 0 marks a format that is not supported; the Bitmap constructor refuses it before allocating.
WORD BitsOf(PixelFormat format) {
  switch (format) {
    case PixelFormat1bppIndexed: return 1;
    case PixelFormat4bppIndexed: return 4;
    case PixelFormat8bppIndexed: return 8;
    case PixelFormat24bppRGB: return 24;
    case PixelFormat32bppRGB: case PixelFormat32bppARGB: return 32;
    default: return 0;
  }
}

std::vector<RGBQUAD> DefaultPalette(WORD bpp) {
  std::vector<RGBQUAD> palette(1u << bpp);
  for (size_t i = 0; i < palette.size(); ++i) {
    // An even grey ramp from 0 to 255. With 4 bits there are 16 entries in steps of 255 / 15 = 17,
    // so entry 3 is 51; with 1 bit the entries are 0 and 255.
    const BYTE v = static_cast<BYTE>(i * 255 / (palette.size() - 1));
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  return palette;
}

// Copies a GDI bitmap's pixels; 16-bit ones become 24-bit.
Status CopyFromGdi(HBITMAP hbm, OwnedImage& image) {
  // Held for the whole copy, because the bitmap's pixels are read through a pointer that a
  // deletion on another thread would invalidate.
  std::lock_guard<std::recursive_mutex> guard(zu::gdi::Lock());
  const zu::gdi::BitmapObject* b = zu::gdi::FindBitmap(hbm);
  if (b == nullptr) return InvalidParameter;
  const Surface& s = b->surface;
  const WORD bpp = s.bpp == 16 ? 24 : s.bpp;
  if (!image.Allocate(s.width, s.height, bpp)) return OutOfMemory;
  image.surface.palette = s.palette;
  // An empty palette on a one-bit GDI bitmap means black and white; here the two entries are
  // written out so the image carries its own colours.
  if (bpp == 1 && s.palette.empty()) image.surface.palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  for (LONG y = 0; y < s.height; ++y) {
    if (bpp == s.bpp) {
      // Row hides the storage order, so a bottom-up source lands correctly in the copy. The two
      // strides can differ through padding, and the smaller one keeps the copy inside both rows.
      std::memcpy(image.surface.Row(y), s.Row(y), std::min(s.stride, image.surface.stride));
    } else {
      for (LONG x = 0; x < s.width; ++x) image.surface.Set(x, y, s.Get(x, y));
    }
  }
  return Ok;
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* /*output*/) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  // A refused version leaves both counters untouched, so it needs no shutdown.
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  const ULONG call = ++zu::gdi::g_startupCalls;
  ++zu::gdi::g_started;
  *token = call;
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  // The token is only tested for zero, not matched to its startup; each call undoes one startup.
  // The count is tested first so that an extra shutdown does not take it below zero.
  if (token != 0 && zu::gdi::g_started.load() > 0) --zu::gdi::g_started;
}

Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  if (numEncoders == nullptr || size == nullptr) return InvalidParameter;
  *numEncoders = 1;
  *size = sizeof(ImageCodecInfo);
  return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  // The caller must pass the count that GetImageEncodersSize gave, exactly 1, and a buffer of at
  // least the size it gave.
  if (encoders == nullptr || numEncoders != 1 || size < sizeof(ImageCodecInfo)) return InvalidParameter;
  // The strings and the signature arrays are static, so the pointers in the entry stay valid after
  // the call.
  encoders[0] = ImageCodecInfo{kBmpEncoder, kImageFormatBmp, u"Built-in BMP Codec", nullptr, u"BMP",
                               u"*.BMP;*.DIB;*.RLE", u"image/bmp", 0x00010007, 1, 1, 2, kBmpSignature, kBmpMask};
  return Ok;
}

Image::Image() = default;
Image::~Image() = default;

Status Image::SetStatus(Status s) {
  m_lastResult = s;
  return s;
}

// Also false after the last shutdown: the object keeps its pixels, but the operations that ask
// here refuse to touch them.
bool Image::Usable() { return m_loadStatus == Ok && m_image != nullptr && Started(); }

UINT Image::GetWidth() { return Usable() ? static_cast<UINT>(m_image->surface.width) : 0; }
UINT Image::GetHeight() { return Usable() ? static_cast<UINT>(m_image->surface.height) : 0; }

PixelFormat Image::GetPixelFormat() {
  if (!Usable()) return 0;
  switch (m_image->surface.bpp) {
    case 1: return PixelFormat1bppIndexed;
    case 4: return PixelFormat4bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    case 24: return PixelFormat24bppRGB;
    default: return m_image->hasAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB;
  }
}

REAL Image::GetHorizontalResolution() { return Usable() ? static_cast<REAL>(m_image->dpiX) : 0; }
REAL Image::GetVerticalResolution() { return Usable() ? static_cast<REAL>(m_image->dpiY) : 0; }

// A load failure is permanent and is returned every time. Otherwise reading the result of the last
// operation resets it to Ok, so a second call reports Ok.
Status Image::GetLastStatus() {
  const Status s = m_loadStatus != Ok ? m_loadStatus : m_lastResult;
  m_lastResult = Ok;
  return s;
}

Status Image::Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* /*encoderParams*/) {
  // Tested before Usable, which would also be false here, so that a missing startup gets its own
  // status.
  if (!Started()) return SetStatus(GdiplusNotInitialized);
  if (!Usable()) return SetStatus(m_loadStatus != Ok ? m_loadStatus : InvalidParameter);
  if (filename == nullptr || clsidEncoder == nullptr) return SetStatus(InvalidParameter);
  if (!SameGuid(*clsidEncoder, kBmpEncoder)) return SetStatus(FileNotFound);  // no such encoder
  return SetStatus(FromCodec(zu::gdi::SaveBmp(m_image->surface, m_image->dpiX, m_image->dpiY, filename)));
}

Bitmap::Bitmap(const WCHAR* filename, BOOL /*useEmbeddedColorManagement*/) {
  if (!Started()) {
    m_loadStatus = GdiplusNotInitialized;
    return;
  }
  if (filename == nullptr) {
    m_loadStatus = InvalidParameter;
    return;
  }
  auto image = std::make_unique<OwnedImage>();
  m_loadStatus = FromCodec(zu::gdi::LoadBmp(filename, *image));
  // The image is handed over only on success, so after a failed load m_image stays null.
  if (m_loadStatus == Ok) m_image = std::move(image);
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  if (!Started()) {
    m_loadStatus = GdiplusNotInitialized;
    return;
  }
  const WORD bpp = BitsOf(format);
  if (bpp == 0 || width <= 0 || height <= 0) {
    m_loadStatus = InvalidParameter;
    return;
  }
  auto image = std::make_unique<OwnedImage>();
  if (!image->Allocate(width, height, bpp)) {
    // Tells a side beyond the codec's limit, which is the caller's mistake, from an allocation
    // that failed for an allowed size.
    m_loadStatus = width > zu::gdi::kMaxImageSide || height > zu::gdi::kMaxImageSide ? InvalidParameter : OutOfMemory;
    return;
  }
  image->hasAlpha = format == PixelFormat32bppARGB;
  if (bpp <= 8) image->surface.palette = DefaultPalette(bpp);
  m_image = std::move(image);
}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE /*hpal*/) {
  if (!Started()) {
    m_loadStatus = GdiplusNotInitialized;
    return;
  }
  auto image = std::make_unique<OwnedImage>();
  m_loadStatus = CopyFromGdi(hbm, *image);
  if (m_loadStatus == Ok) m_image = std::move(image);
}

// Gives an object even when loading fails, so callers must check GetLastStatus instead of testing
// for null. The caller owns the result.
Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
  return new Bitmap(filename, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new Bitmap(hbm, hpal); }

// Builds a new DIB section of the same size and gives it to the caller. An image with alpha
// becomes 32-bit, blended over the background colour; the others become 24-bit and ignore the
// background.
Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) {
  if (hbmReturn == nullptr) return SetStatus(InvalidParameter);
  *hbmReturn = nullptr;
  if (!Started()) return SetStatus(GdiplusNotInitialized);
  if (!Usable()) return SetStatus(m_loadStatus != Ok ? m_loadStatus : InvalidParameter);
  const Surface& s = m_image->surface;
  const WORD bpp = m_image->hasAlpha ? 32 : 24;
  BITMAPINFO bmi{};
  // The negative height asks for rows stored from the top down.
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), s.width, -s.height, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP hbm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (hbm == nullptr) return SetStatus(OutOfMemory);
  // Keeps the new bitmap's surface valid while d refers to it.
  std::lock_guard<std::recursive_mutex> guard(zu::gdi::Lock());
  Surface& d = zu::gdi::FindBitmap(hbm)->surface;
  const COLORREF background = RGB(colorBackground.GetR(), colorBackground.GetG(), colorBackground.GetB());
  for (LONG y = 0; y < s.height; ++y) {
    // Whole rows can be copied only from a 24-bit source. Indexed and 32-bit images without alpha
    // go through Get and Set, which convert each pixel.
    if (s.bpp == bpp && !m_image->hasAlpha) {
      std::memcpy(d.Row(y), s.Row(y), std::min(s.stride, d.stride));
      continue;
    }
    for (LONG x = 0; x < s.width; ++x) {
      COLORREF c = s.Get(x, y);
      if (m_image->hasAlpha) {
        const unsigned a = s.Row(y)[4 * x + 3];
        // Weighted mean of image and background; adding 127 rounds to the nearest value. For f =
        // 200, b = 100 and a = 130 the sum is 38500, and 38627 / 255 gives 151 where plain
        // division would give 150.
        auto mix = [a](unsigned f, unsigned b) { return static_cast<BYTE>((f * a + b * (255 - a) + 127) / 255); };
        c = RGB(mix(GetRValue(c), GetRValue(background)), mix(GetGValue(c), GetGValue(background)),
                mix(GetBValue(c), GetBValue(background)));
      }
      d.Set(x, y, c);
    }
  }
  *hbmReturn = hbm;
  return SetStatus(Ok);
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (color == nullptr || !Usable() || !m_image->surface.Contains(x, y)) return SetStatus(InvalidParameter);
  const COLORREF c = m_image->surface.Get(x, y);
  // Alpha is the fourth byte of a 32-bit pixel and is read directly, because a COLORREF does not
  // carry it. Images without alpha report 255, fully opaque.
  const BYTE a = m_image->hasAlpha ? m_image->surface.Row(y)[4 * x + 3] : 255;
  *color = Color(a, GetRValue(c), GetGValue(c), GetBValue(c));
  return SetStatus(Ok);
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  // Indexed images are refused, as their pixels hold palette indexes and not colours.
  if (!Usable() || !m_image->surface.Contains(x, y) || m_image->surface.bpp <= 8) return SetStatus(InvalidParameter);
  m_image->surface.Set(x, y, RGB(color.GetR(), color.GetG(), color.GetB()));
  if (m_image->hasAlpha) m_image->surface.Row(y)[4 * x + 3] = color.GetA();
  return SetStatus(Ok);
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!Usable() || !(xdpi > 0) || !(ydpi > 0)) return SetStatus(InvalidParameter);
  m_image->dpiX = xdpi;
  m_image->dpiY = ydpi;
  return SetStatus(Ok);
}

// Gives the caller a pointer straight into the image's own pixels, without a copy. That is why the
// format must be the image's own, a caller's buffer is not supported, and pixels must be at least
// a byte wide. Only one lock can be held at a time.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData) {
  if (!Usable() || lockedBitmapData == nullptr || m_locked) return SetStatus(m_locked ? WrongState : InvalidParameter);
  const Surface& s = m_image->surface;
  const Rect whole(0, 0, s.width, s.height);
  const Rect& r = rect != nullptr ? *rect : whole;
  // Subtracting the origin from the image size avoids the overflow that r.X + r.Width could cause:
  // X = 10 with Width = INT_MAX is refused cleanly. The origin is known to be non-negative by
  // then.
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.Width > s.width - r.X || r.Height > s.height - r.Y ||
      (flags & (ImageLockModeRead | ImageLockModeWrite)) == 0) {
    return SetStatus(InvalidParameter);
  }
  if (format != GetPixelFormat() || (flags & ImageLockModeUserInputBuf) != 0 || s.bpp < 8) {
    return SetStatus(NotImplemented);
  }
  lockedBitmapData->Width = static_cast<UINT>(r.Width);
  lockedBitmapData->Height = static_cast<UINT>(r.Height);
  // In a bottom-up image the next row down lies at a lower address, so the stride is negative and
  // Scan0 still points at the rectangle's top row.
  lockedBitmapData->Stride = s.bottomUp ? -static_cast<INT>(s.stride) : static_cast<INT>(s.stride);
  lockedBitmapData->PixelFormat = format;
  // Steps to the rectangle's first column: X = 5 in a 24-bit image is 15 bytes into the row.
  lockedBitmapData->Scan0 = s.Row(r.Y) + static_cast<size_t>(r.X) * (s.bpp / 8);
  m_locked = true;
  return SetStatus(Ok);
}

Status Bitmap::UnlockBits(BitmapData* lockedBitmapData) {
  if (lockedBitmapData == nullptr || !m_locked) return SetStatus(m_locked ? InvalidParameter : WrongState);
  // Changes went directly into the image, so there is nothing to write back.
  m_locked = false;
  return SetStatus(Ok);
}

// The state is settled once, here, and a failure makes the later drawing calls return it. The
// target is used through its pointer, so it must outlive this object.
Graphics::Graphics(Image* image) : m_target(image) {
  if (!Started()) {
    m_state = GdiplusNotInitialized;
  } else if (image == nullptr || !image->Usable()) {
    m_state = InvalidParameter;
  } else if (image->m_image->surface.bpp <= 8) {
    m_state = OutOfMemory;  // GDI+ cannot draw into an indexed image
  }
}

Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

Status Graphics::SetStatus(Status s) {
  m_lastResult = s;
  return s;
}

Status Graphics::GetLastStatus() {
  const Status s = m_state != Ok ? m_state : m_lastResult;
  m_lastResult = Ok;
  return s;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (m_state != Ok) return SetStatus(m_state);
  // Relies on the order of the enumeration; InterpolationModeInvalid, being negative, is refused.
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return SetStatus(InvalidParameter);
  m_mode = mode;
  return SetStatus(Ok);
}

Status Graphics::Clear(const Color& color) {
  if (m_state != Ok) return SetStatus(m_state);
  Surface& d = m_target->m_image->surface;
  if (d.height <= 0 || d.width <= 0) return SetStatus(Ok);
  // One row is set pixel by pixel, the others are copies of it.
  for (LONG x = 0; x < d.width; ++x) {
    d.Set(x, 0, RGB(color.GetR(), color.GetG(), color.GetB()));
    // The colour passed to Set has no alpha, so the alpha byte is written separately, as in
    // Bitmap::SetPixel.
    if (m_target->m_image->hasAlpha) d.Row(0)[4 * x + 3] = color.GetA();
  }
  // Counts pixel bytes without the row's padding: 5 pixels at 24 bits are 120 bits, so 15 bytes.
  const size_t cbPixels = (static_cast<size_t>(d.width) * d.bpp + 7) / 8;
  for (LONG y = 1; y < d.height; ++y) std::memcpy(d.Row(y), d.Row(0), cbPixels);
  return SetStatus(Ok);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
  if (m_state != Ok) return SetStatus(m_state);
  // Drawing an image into itself is refused, since source and target would be the same pixels. A
  // width or height of zero passes this test.
  if (image == nullptr || !image->Usable() || image == m_target || width < 0 || height < 0) {
    return SetStatus(InvalidParameter);
  }
  // The default and the plain bilinear and low-quality modes keep linear filtering without the
  // prefilter. The high-quality modes switch the prefilter on, and only the two bicubic ones
  // select the cubic filter.
  zu::gdi::Interpolation filter = zu::gdi::Interpolation::kLinear;
  bool prefilter = false;
  switch (m_mode) {
    case InterpolationModeNearestNeighbor: filter = zu::gdi::Interpolation::kNearest; break;
    case InterpolationModeBicubic: filter = zu::gdi::Interpolation::kCubic; break;
    case InterpolationModeHighQualityBicubic: filter = zu::gdi::Interpolation::kCubic; prefilter = true; break;
    case InterpolationModeHighQuality: case InterpolationModeHighQualityBilinear: prefilter = true; break;
    default: break;
  }
  // The far edges are summed in 64 bits, because overflow in an INT addition would be undefined.
  const RECT target{x, y, static_cast<LONG>(static_cast<long long>(x) + width),
                    static_cast<LONG>(static_cast<long long>(y) + height)};
  const bool ok = zu::gdi::Scale(image->m_image->surface, image->m_image->hasAlpha, m_target->m_image->surface,
                                 m_target->m_image->hasAlpha, target, filter, prefilter);
  return SetStatus(ok ? Ok : OutOfMemory);
}

}  // namespace Gdiplus
