// The resize passes of stage 1: a page image scaled to a width or a height and saved as a 24-bit BMP, with GDI+
// or, when GDI+ cannot take the image, with the imaging component.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "platform/com/ClassRegistry.h"
#include "platform/file/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/gdi/Wic.h"
#include "printpath/faxmanager/FileHandle.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/faxmanager/PageBitmap.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

namespace {

// Releases a COM pointer when it goes.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

class GdiplusSession {
 public:
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    m_ok = Gdiplus::GdiplusStartup(&m_token, &input, nullptr) == Gdiplus::Ok;
  }
  ~GdiplusSession() {
    if (m_ok) Gdiplus::GdiplusShutdown(m_token);
  }
  bool Started() const { return m_ok; }

 private:
  ULONG_PTR m_token = 0;
  bool m_ok = false;
};

enum class Outcome { kSaved, kFailed, kNotTaken };

// Rows of the destination drawn at a time by the banded scaling.
constexpr INT kBandRows = 64;
constexpr double kDefaultDpi = 96.0;               // what a new GDI+ bitmap has, and so what its saved file says
constexpr ULONGLONG kMaxBitmapBytes = 1ull << 30;  // no larger bitmap could be made to draw into whole

// Draws the opaque source over the whole destination size one band of rows at a time and writes each band
// straight to the BMP file, bottom row first as GDI+ saves it. The bytes are those of drawing into a whole
// bitmap and saving it (the filter is the same and each row's result depends on its own position only), but a
// 300-dpi page is held once instead of twice (about 65 MB for legal).
Outcome ScaleInBands(Gdiplus::Bitmap& source, const std::u16string& wsDestination, INT width, INT height) {
  Gdiplus::Bitmap band(width, std::min(height, kBandRows), Gdiplus::PixelFormat24bppRGB);
  if (band.GetLastStatus() != Gdiplus::Ok) return Outcome::kFailed;
  const DWORD stride = Stride24(static_cast<DWORD>(width));
  const ULONGLONG cbImage = static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(height);
  constexpr DWORD cbHeaders = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  if (cbImage > kMaxBitmapBytes) return Outcome::kFailed;
  const auto ppm = static_cast<LONG>(std::lround(kDefaultDpi / 0.0254));
  const BITMAPFILEHEADER fh{kBitmapSignature, static_cast<DWORD>(cbImage + cbHeaders), 0, 0, cbHeaders};
  const BITMAPINFOHEADER ih{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, static_cast<DWORD>(cbImage),
                            ppm, ppm, 0, 0};
  CFileHandle file;
  if (!file.Create(wsDestination)) return Outcome::kFailed;
  bool ok = file.WriteExactly(&fh, sizeof fh) && file.WriteExactly(&ih, sizeof ih);
  {
    Gdiplus::Graphics graphics(&band);
    // A band's rows go to the file in one write.
    std::vector<BYTE> block(static_cast<size_t>(stride) * static_cast<size_t>(std::min(height, kBandRows)), 0);
    for (INT bottom = height; ok && bottom > 0;) {
      const INT top = std::max(0, bottom - kBandRows);
      // Black, as a new bitmap starts: the band is drawn over, and a weight sum a hair under one lets through
      // a trace of what lies beneath.
      ok = graphics.Clear(Gdiplus::Color(0, 0, 0)) == Gdiplus::Ok &&
           graphics.DrawImage(&source, 0, -top, width, height) == Gdiplus::Ok;
      Gdiplus::BitmapData data;
      const Gdiplus::Rect rows(0, 0, width, bottom - top);
      ok = ok && band.LockBits(&rows, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &data) == Gdiplus::Ok;
      if (!ok) break;
      const INT count = bottom - top;
      for (INT y = count - 1; y >= 0; --y) {
        std::copy_n(static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(width) * 3, block.begin() + static_cast<ptrdiff_t>(count - 1 - y) * stride);
      }
      ok = file.WriteExactly(block.data(), stride * static_cast<DWORD>(count));
      band.UnlockBits(&data);
      bottom = top;
    }
  }
  ok = file.Close() && ok;
  if (!ok) {
    DeleteFileW(wsDestination.c_str());  // a page cut short would pass for a whole one
    return Outcome::kFailed;
  }
  return Outcome::kSaved;
}

Outcome ResizeWithGdiplus(const std::u16string& wsSource, const std::u16string& wsDestination, DWORD dwWidth,
                          DWORD dwHeight) {
  auto source = std::make_unique<Gdiplus::Bitmap>(wsSource.c_str());
  if (source->GetLastStatus() != Gdiplus::Ok) return Outcome::kNotTaken;
  if (dwWidth == kKeepSize) {
    dwWidth = source->GetWidth();
  } else if (dwHeight == kKeepSize) {
    dwHeight = source->GetHeight();
  }
  // The pages of the conversion are 24-bit: for them a GDI bitmap over black would be a plain copy.
  if (source->GetPixelFormat() == Gdiplus::PixelFormat24bppRGB && static_cast<INT>(dwWidth) > 0 &&
      static_cast<INT>(dwHeight) > 0) {
    return ScaleInBands(*source, wsDestination, static_cast<INT>(dwWidth), static_cast<INT>(dwHeight));
  }
  HBITMAP hbm = nullptr;
  if (source->GetHBITMAP(Gdiplus::Color(0xFF000000), &hbm) != Gdiplus::Ok) return Outcome::kNotTaken;
  // A page is held once at a time where it can be: the loaded image goes when its handle exists, the handle
  // when its copy exists.
  source.reset();
  std::unique_ptr<Gdiplus::Bitmap> copy(Gdiplus::Bitmap::FromHBITMAP(hbm, nullptr));
  DeleteObject(hbm);
  Gdiplus::Bitmap target(static_cast<INT>(dwWidth), static_cast<INT>(dwHeight), Gdiplus::PixelFormat24bppRGB);
  if (copy->GetLastStatus() != Gdiplus::Ok || target.GetLastStatus() != Gdiplus::Ok) return Outcome::kFailed;
  Gdiplus::Status drawn = Gdiplus::GenericError;
  {
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(&target));
    drawn = graphics->DrawImage(copy.get(), 0, 0, static_cast<INT>(dwWidth), static_cast<INT>(dwHeight));
  }
  copy.reset();
  CLSID clsid{};
  // A page the scaler could not draw would be saved black: that is no success.
  if (drawn != Gdiplus::Ok || FindBmpEncoder(&clsid) < 0) return Outcome::kFailed;
  return target.Save(wsDestination.c_str(), &clsid, nullptr) == Gdiplus::Ok ? Outcome::kSaved : Outcome::kFailed;
}

// Encodes the scaler's image as a BMP into the destination; every object is released (the file closed) on return.
HRESULT WriteScaled(IWICImagingFactory& factory, IWICBitmapScaler& scaler, const std::u16string& wsDestination,
                    UINT width, UINT height, bool* pbCreated) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> target;
  ComPtr<IPropertyBag2> bag;
  HRESULT hr = factory.CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(wsDestination.c_str(), GENERIC_WRITE);
  *pbCreated = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) hr = factory.CreateEncoder(GUID_ContainerFormatBmp, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&target, &bag);
  if (SUCCEEDED(hr)) hr = target->Initialize(bag.p);
  WICPixelFormatGUID format{};
  if (SUCCEEDED(hr)) hr = scaler.GetPixelFormat(&format);
  if (SUCCEEDED(hr)) hr = target->SetPixelFormat(&format);
  if (SUCCEEDED(hr)) hr = target->SetSize(width, height);
  double dpiX = 96.0;
  double dpiY = 96.0;
  if (SUCCEEDED(hr)) hr = scaler.GetResolution(&dpiX, &dpiY);
  if (SUCCEEDED(hr)) hr = target->SetResolution(dpiX, dpiY);
  if (SUCCEEDED(hr)) hr = target->WriteSource(&scaler, nullptr);
  if (SUCCEEDED(hr)) hr = target->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  return hr;
}

}  // namespace

int FindBmpEncoder(CLSID* pClsid) {
  ZU_LOG_FUNCTION(u"ZuFax::FindBmpEncoder");
  UINT count = 0;
  UINT size = 0;
  if (pClsid == nullptr || Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return -1;
  std::vector<BYTE> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType != nullptr && std::u16string(codecs[i].MimeType) == u"image/bmp") {
      *pClsid = codecs[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool ResizeImageToBmp(std::u16string wsSource, std::u16string wsDestination, DWORD dwWidth, DWORD dwHeight) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::ResizeImageToBmp");
  if (!ZuUtils::CFileUtils::FileExists(wsSource)) return zuLog.Return(false);
  Outcome outcome = Outcome::kFailed;
  {
    GdiplusSession gdiplus;
    if (!gdiplus.Started()) return zuLog.Return(false);
    outcome = ResizeWithGdiplus(wsSource, wsDestination, dwWidth, dwHeight);
  }
  if (outcome == Outcome::kNotTaken) {
    ZU_LOG(ZuLogging::kLogInfo, u"GDI+ cannot take %s; trying the imaging component", wsSource.c_str());
    return zuLog.Return(ResizeImageToBmpWic(wsSource, wsDestination, dwWidth, dwHeight));
  }
  return zuLog.Return(outcome == Outcome::kSaved);
}

bool ResizeImageToBmpWic(std::u16string wsSource, std::u16string wsDestination, DWORD dwWidth, DWORD dwHeight) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::ResizeImageToBmpWic");
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapScaler> scaler;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) {
    hr = factory->CreateDecoderFromFilename(wsSource.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            &decoder);
  }
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = factory->CreateBitmapScaler(&scaler);
  UINT frameWidth = 0;
  UINT frameHeight = 0;
  if (SUCCEEDED(hr)) hr = frame->GetSize(&frameWidth, &frameHeight);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"the imaging component cannot read %s: 0x%08X", wsSource.c_str(), hr);
    return zuLog.Return(false);
  }
  // Sizes that do not fit a signed value take the frame's.
  const UINT width = static_cast<INT>(dwWidth) < 0 ? frameWidth : dwWidth;
  const UINT height = static_cast<INT>(dwHeight) < 0 ? frameHeight : dwHeight;
  hr = scaler->Initialize(frame.p, width, height, WICBitmapInterpolationModeFant);
  bool created = false;
  if (SUCCEEDED(hr)) hr = WriteScaled(*factory.p, *scaler.p, wsDestination, width, height, &created);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"the imaging component cannot write %s: 0x%08X", wsDestination.c_str(), hr);
    if (created) DeleteFileW(wsDestination.c_str());  // a page cut short would pass for a whole one
    return zuLog.Return(false);
  }
  return zuLog.Return(true);
}

}  // namespace ZuFax
