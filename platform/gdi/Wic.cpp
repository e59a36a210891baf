/*
 * Implements a small set of WIC-style COM objects that read a BMP file into memory, scale it and
 * write a BMP to a stream. A Factory makes the others: a Decoder and its frames share one image
 * held as 24-bit rows, a Scaler pulls pixels from its source on the first CopyPixels, and a
 * FrameEncode fills a FrameData that its Encoder later writes out. Pixels leave the frame and the
 * scaler through CopyRows, which checks the rectangle and buffer. Scaler, FileStream, FrameEncode
 * and Encoder must be initialised once before use, and for encoding the frame must be committed
 * before the encoder.
 */
#include "platform/gdi/Wic.h"

#include <cstring>
#include <memory>

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/file/FileIo.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/kernel/Handle.h"
#include "platform/shell/FileStream.h"

// The extern declaration in the header gives this constant external linkage; a plain const at
// namespace scope would be visible only in this translation unit.
const CLSID CLSID_WICImagingFactory = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};

namespace {

using zu::gdi::OwnedImage;

// Answer of both CopyPalette methods: the pixels handed out are 24-bit colours, so there is no
// palette to copy.
constexpr HRESULT kPaletteUnavailable = static_cast<HRESULT>(0x88982F45);
constexpr HRESULT kNoThumbnail = static_cast<HRESULT>(0x88982F44);
// The HRESULT form of Win32 error 5, access denied; Decode returns it when the codec may not open
// the file.
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);

using zu::com::Answer;
using zu::com::ComObject;

// Passes a newly made object, with its single reference, to the caller. When there is nowhere to
// put it, that reference is dropped here so the object does not leak.
template <class T>
HRESULT HandOut(T* object, T** ppv) {
  if (ppv == nullptr) {
    object->Release();
    return E_POINTER;
  }
  *ppv = object;
  return S_OK;
}

// Copies a rectangle of 24-bit rows into the caller's buffer.
HRESULT CopyRows(const OwnedImage& image, const WICRect* prc, UINT cbStride, UINT cbBufferSize, BYTE* pbBuffer) {
  // A null rectangle means the whole image. Rows go out top first, cbStride bytes apart, and
  // padding bytes between rows in the caller's buffer are left untouched.
  const zu::gdi::Surface& s = image.surface;
  const WICRect all{0, 0, s.width, s.height};
  const WICRect r = prc != nullptr ? *prc : all;
  if (pbBuffer == nullptr) return E_INVALIDARG;
  // Comparing X with width - Width rather than adding X and Width keeps large values from
  // overflowing. In an image 10 wide, X = 8 with Width = 3 is refused because 8 > 7, while X = 7
  // just fits.
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X > s.width - r.Width || r.Y > s.height - r.Height) {
    return E_INVALIDARG;
  }
  const ULONGLONG rowBytes = 3ull * static_cast<ULONGLONG>(r.Width);
  // The last row needs no padding after it. For 3 rows of 5 pixels at stride 16 this is 16 * 2 +
  // 15 = 47 bytes, not 48. The sum is made in 64 bits so a huge stride cannot wrap and pass the
  // check.
  const ULONGLONG needed = static_cast<ULONGLONG>(cbStride) * (r.Height - 1) + rowBytes;
  if (cbStride < rowBytes || cbBufferSize < needed) return E_INVALIDARG;
  for (INT y = 0; y < r.Height; ++y) {
    std::memcpy(pbBuffer + static_cast<size_t>(y) * cbStride, s.Row(r.Y + y) + 3 * static_cast<size_t>(r.X),
                static_cast<size_t>(rowBytes));
  }
  return S_OK;
}

// Any BMP as 24-bit rows.
HRESULT Decode(LPCWSTR path, std::shared_ptr<OwnedImage>* out) {
  // Loads the file in whatever depth it has, then copies it into a second image that is 24-bit,
  // which is the layout CopyRows and the reported pixel format depend on. *out is set only on
  // success.
  OwnedImage loaded;
  // Each codec result other than kOk leaves the function here with its HRESULT, so the code below
  // can count on a loaded surface.
  switch (zu::gdi::LoadBmp(path, loaded)) {
    case zu::gdi::CodecResult::kOk: break;
    case zu::gdi::CodecResult::kNotFound: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case zu::gdi::CodecResult::kAccessDenied: return kAccessDenied;
    case zu::gdi::CodecResult::kUnknownFormat: return WINCODEC_ERR_COMPONENTNOTFOUND;
    case zu::gdi::CodecResult::kCorrupt: return WINCODEC_ERR_BADIMAGE;
    case zu::gdi::CodecResult::kOutOfMemory: return E_OUTOFMEMORY;
    case zu::gdi::CodecResult::kWriteFailed: return E_FAIL;
  }
  auto image = std::make_shared<OwnedImage>();
  const zu::gdi::Surface& s = loaded.surface;
  if (!image->Allocate(s.width, s.height, 24)) return E_OUTOFMEMORY;
  for (LONG y = 0; y < s.height; ++y) {
    // Rows of the same depth are copied whole, leaving out the row padding. Other depths go pixel
    // by pixel, with Get and Set doing the conversion.
    if (s.bpp == 24) {
      std::memcpy(image->surface.Row(y), s.Row(y), 3 * static_cast<size_t>(s.width));
    } else {
      for (LONG x = 0; x < s.width; ++x) image->surface.Set(x, y, s.Get(x, y));
    }
  }
  // The resolution belongs to the image and not to its surface, so copying the pixels does not
  // bring it along.
  image->dpiX = loaded.dpiX;
  image->dpiY = loaded.dpiY;
  *out = std::move(image);
  return S_OK;
}

// One decoded frame. It holds a share of the decoder's image, so it stays usable after the decoder
// is released, and its methods only read that image. It answers to the bitmap source interface
// too, which lets it feed a Scaler or FrameEncode::WriteSource.
class FrameDecode : public ComObject<Answer<IWICBitmapFrameDecode, IID_IWICBitmapSource, IID_IWICBitmapFrameDecode>> {
 public:
  explicit FrameDecode(std::shared_ptr<OwnedImage> image) : m_image(std::move(image)) {}

  HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override {
    if (w == nullptr || h == nullptr) return E_INVALIDARG;
    *w = static_cast<UINT>(m_image->surface.width);
    *h = static_cast<UINT>(m_image->surface.height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_WICPixelFormat24bppBGR;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
    if (x == nullptr || y == nullptr) return E_INVALIDARG;
    *x = m_image->dpiX;
    *y = m_image->dpiY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return kPaletteUnavailable; }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT stride, UINT size, BYTE* buffer) override {
    return CopyRows(*m_image, prc, stride, size, buffer);
  }
  HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource**) override { return kNoThumbnail; }

 private:
  std::shared_ptr<OwnedImage> m_image;
};

// Holds an image that was fully decoded before construction, so none of its methods touch the
// file. Each GetFrame call makes a new frame object over the same pixels.
class Decoder : public ComObject<Answer<IWICBitmapDecoder, IID_IWICBitmapDecoder>> {
 public:
  explicit Decoder(std::shared_ptr<OwnedImage> image) : m_image(std::move(image)) {}
  HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_ContainerFormatBmp;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* count) override {
    if (count == nullptr) return E_INVALIDARG;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** frame) override {
    if (frame == nullptr) return E_INVALIDARG;
    *frame = nullptr;
    // The frame count is fixed at 1, so 0 is the only valid index. The out pointer has already
    // been cleared, so a refused caller is left with null.
    if (index != 0) return WINCODEC_ERR_VALUEOUTOFRANGE;
    *frame = new FrameDecode(m_image);
    return S_OK;
  }

 private:
  std::shared_ptr<OwnedImage> m_image;
};

// A bitmap source that gives a resized copy of another source. Initialize only records what is
// wanted; the scaling runs on the first CopyPixels and its result is kept. m_source doubles as the
// initialised flag.
class Scaler : public ComObject<Answer<IWICBitmapScaler, IID_IWICBitmapSource, IID_IWICBitmapScaler>> {
 public:
  ~Scaler() override {
    if (m_source != nullptr) m_source->Release();
  }
  HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* source, UINT w, UINT h,
                                       WICBitmapInterpolationMode mode) override {
    // The source and size can be set once, because m_scaled is never recomputed. Arguments are
    // checked before anything is stored, so a refused call leaves the scaler ready for another
    // try.
    if (m_source != nullptr) return WINCODEC_ERR_WRONGSTATE;
    if (source == nullptr || w == 0 || h == 0 || w > zu::gdi::kMaxImageSide || h > zu::gdi::kMaxImageSide ||
        mode < WICBitmapInterpolationModeNearestNeighbor || mode > WICBitmapInterpolationModeHighQualityCubic) {
      return E_INVALIDARG;
    }
    WICPixelFormatGUID format{};
    if (FAILED(source->GetPixelFormat(&format))) return E_INVALIDARG;
    // ScaleSource reads the source into a 24-bit surface, so another pixel layout would be misread
    // there.
    if (!(format == GUID_WICPixelFormat24bppBGR)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // The source is read later, perhaps after the caller has let go of it, so the scaler keeps its
    // own reference until destruction.
    source->AddRef();
    m_source = source;
    m_width = w;
    m_height = h;
    m_mode = mode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(UINT* w, UINT* h) override {
    if (w == nullptr || h == nullptr) return E_INVALIDARG;
    if (m_source == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    *w = m_width;
    *h = m_height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (m_source == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    *format = GUID_WICPixelFormat24bppBGR;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override {
    if (m_source == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    // The source's resolution is passed on unscaled: a 200 x 100 image at 96 dpi reduced to 100 x
    // 50 still reports 96.
    return m_source->GetResolution(x, y);
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return kPaletteUnavailable; }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT stride, UINT size, BYTE* buffer) override {
    if (m_source == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    // Later calls reuse the stored result, so reading the image in strips scales it once. Changes
    // made to the source after that are not seen.
    if (!m_scaled) {
      const HRESULT hr = ScaleSource();
      if (FAILED(hr)) return hr;
    }
    return CopyRows(*m_scaled, prc, stride, size, buffer);
  }

 private:
  // Pulls the whole source into a temporary 24-bit surface and resizes it to m_width x m_height.
  // Needs m_source to be set, which CopyPixels checks first.
  HRESULT ScaleSource() {
    UINT w = 0, h = 0;
    HRESULT hr = m_source->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    OwnedImage source;
    auto scaled = std::make_unique<OwnedImage>();
    if (!source.Allocate(static_cast<LONG>(w), static_cast<LONG>(h), 24) ||
        !scaled->Allocate(static_cast<LONG>(m_width), static_cast<LONG>(m_height), 24)) {
      return E_OUTOFMEMORY;
    }
    const UINT bytes = source.surface.stride * h;
    hr = m_source->CopyPixels(nullptr, source.surface.stride, bytes, source.surface.bits);
    if (FAILED(hr)) return hr;
    // Linear is the default and covers WICBitmapInterpolationModeLinear, the one mode the tests
    // below do not name. Initialize has already refused values outside the enum. Both cubic modes
    // share kCubic and differ in the last argument to Scale.
    zu::gdi::Interpolation filter = zu::gdi::Interpolation::kLinear;
    if (m_mode == WICBitmapInterpolationModeNearestNeighbor) filter = zu::gdi::Interpolation::kNearest;
    if (m_mode == WICBitmapInterpolationModeCubic || m_mode == WICBitmapInterpolationModeHighQualityCubic) {
      filter = zu::gdi::Interpolation::kCubic;
    }
    if (m_mode == WICBitmapInterpolationModeFant) filter = zu::gdi::Interpolation::kArea;
    const RECT all{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    if (!zu::gdi::Scale(source.surface, false, scaled->surface, false, all, filter,
                        m_mode == WICBitmapInterpolationModeHighQualityCubic)) {
      return E_OUTOFMEMORY;
    }
    m_source->GetResolution(&scaled->dpiX, &scaled->dpiY);
    // Stored only once everything has succeeded. After a failure m_scaled stays empty, and the
    // next CopyPixels tries again from the start.
    m_scaled = std::move(scaled);
    return S_OK;
  }

  // Owned reference; null until Initialize succeeds.
  IWICBitmapSource* m_source = nullptr;
  UINT m_width = 0;
  UINT m_height = 0;
  WICBitmapInterpolationMode m_mode = WICBitmapInterpolationModeNearestNeighbor;
  // The finished result, empty until the first successful CopyPixels.
  std::unique_ptr<OwnedImage> m_scaled;
};

// The WIC stream on a file is the shell's file stream (opened as WIC opens it: writing makes or replaces the file
// and holds it exclusively, reading shares it with readers) behind the one method WIC adds. Before
// InitializeFromFilename, reading, writing, seeking and Stat answer WINCODEC_ERR_NOTINITIALIZED.
class FileStream : public ComObject<Answer<IWICStream, IID_ISequentialStream, IID_IStream, IID_IWICStream>> {
 public:
  ~FileStream() override {
    if (m_file != nullptr) m_file->Release();
  }
  HRESULT STDMETHODCALLTYPE InitializeFromFilename(LPCWSTR name, DWORD access) override {
    // One stream object serves one file; m_file is non-null once a file has been opened.
    if (m_file != nullptr) return WINCODEC_ERR_WRONGSTATE;
    if (name == nullptr) return E_INVALIDARG;
    // The write bit alone decides. GENERIC_READ | GENERIC_WRITE also takes the first branch and
    // gives a stream opened for writing only.
    const DWORD mode = (access & GENERIC_WRITE) != 0 ? STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE
                                                     : STGM_READ | STGM_SHARE_DENY_WRITE;
    return SHCreateStreamOnFileEx(name, mode, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &m_file);
  }
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    return m_file != nullptr ? m_file->Read(pv, cb, pcbRead) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    return m_file != nullptr ? m_file->Write(pv, cb, pcbWritten) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return m_file != nullptr ? m_file->Seek(move, origin, position) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    // Unlike reading and writing, an unopened stream answers this, CopyTo and Revert with
    // E_NOTIMPL, and the two lock methods with STG_E_INVALIDFUNCTION.
    return m_file != nullptr ? m_file->SetSize(size) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    return m_file != nullptr ? m_file->CopyTo(target, cb, pcbRead, pcbWritten) : E_NOTIMPL;
  }
  // With no file open there is nothing to flush, so this succeeds.
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return m_file != nullptr ? m_file->Commit(flags) : S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return m_file != nullptr ? m_file->Revert() : E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override {
    return m_file != nullptr ? m_file->LockRegion(offset, cb, type) : STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override {
    return m_file != nullptr ? m_file->UnlockRegion(offset, cb, type) : STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
    // Checked before the open state, so a null pointer gives the same answer whether or not a file
    // is open.
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    return m_file != nullptr ? m_file->Stat(stat, flags) : WINCODEC_ERR_NOTINITIALIZED;
  }
  // Refused even with a file open, so two stream objects never share one m_file.
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  IStream* m_file = nullptr;
};

// An always empty set of encoder options. CreateNewFrame gives it to callers that ask for one, and
// FrameEncode::Initialize ignores whatever it is passed.
class PropertyBag : public ComObject<Answer<IPropertyBag2, IID_IPropertyBag2>> {
 public:
  HRESULT STDMETHODCALLTYPE CountProperties(ULONG* count) override {
    if (count == nullptr) return E_INVALIDARG;
    *count = 0;
    return S_OK;
  }
};

// What a frame hands its encoder.
struct FrameData {
  OwnedImage image;
  // Rows filled so far, which is also the index of the next row to fill. It never exceeds the
  // image height.
  UINT rowsWritten = 0;
  // Once set, the frame takes no more rows and no new size, and Encoder::Commit may proceed.
  bool committed = false;
};

// Collects the pixels of one frame from top to bottom. The order is Initialize, then SetSize, then
// WritePixels or WriteSource until every row is filled, then Commit. WriteSource can stand in for
// SetSize, and the two write methods may be mixed because both append at rowsWritten.
class FrameEncode : public ComObject<Answer<IWICBitmapFrameEncode, IID_IWICBitmapFrameEncode>> {
 public:
  explicit FrameEncode(std::shared_ptr<FrameData> data) : m_data(std::move(data)) {}

  HRESULT STDMETHODCALLTYPE Initialize(IPropertyBag2*) override {
    if (m_initialised) return WINCODEC_ERR_WRONGSTATE;
    m_initialised = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(UINT w, UINT h) override {
    // The size is fixed once a row has been written, since rowsWritten counts rows of the current
    // surface. Until then it may be set again.
    if (!m_initialised || m_data->rowsWritten != 0 || m_data->committed) return WINCODEC_ERR_WRONGSTATE;
    if (w == 0 || h == 0 || !m_data->image.Allocate(static_cast<LONG>(w), static_cast<LONG>(h), 24)) {
      // Tells the two failures of the condition above apart: a zero side is the caller's mistake,
      // anything else is a failed allocation.
      return w == 0 || h == 0 ? E_INVALIDARG : E_OUTOFMEMORY;
    }
    // Puts the remembered resolution, 96 dpi unless SetResolution changed it, on the image, so the
    // resolution may be set before or after the size.
    m_data->image.dpiX = m_dpiX;
    m_data->image.dpiY = m_dpiY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetResolution(double x, double y) override {
    if (!m_initialised) return WINCODEC_ERR_WRONGSTATE;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(x > 0) || !(y > 0)) return E_INVALIDARG;
    m_dpiX = m_data->image.dpiX = x;
    m_dpiY = m_data->image.dpiY = y;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelFormat(WICPixelFormatGUID* format) override {
    // The requested format is not compared with anything: the call succeeds and overwrites it, so
    // a caller must read the value back to learn which layout WritePixels expects.
    if (!m_initialised) return WINCODEC_ERR_WRONGSTATE;
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_WICPixelFormat24bppBGR;  // the one format written here
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WritePixels(UINT lines, UINT stride, UINT size, BYTE* pixels) override {
    OwnedImage& image = m_data->image;
    if (!m_initialised || image.surface.bits == nullptr || m_data->committed) return WINCODEC_ERR_WRONGSTATE;
    const ULONGLONG rowBytes = 3ull * static_cast<ULONGLONG>(image.surface.width);
    // With 7 of 10 rows written, 3 more are accepted and 4 refused. The subtraction cannot wrap
    // because rowsWritten stays at or below the height, and testing lines for zero first keeps
    // lines - 1 from wrapping in the size check.
    if (pixels == nullptr || lines == 0 || lines > static_cast<UINT>(image.surface.height) - m_data->rowsWritten ||
        stride < rowBytes || size < static_cast<ULONGLONG>(stride) * (lines - 1) + rowBytes) {
      return E_INVALIDARG;
    }
    for (UINT i = 0; i < lines; ++i) {
      // Only the pixel bytes of each row are taken. The caller's stride may be larger than the
      // surface's, so rows are copied one at a time.
      std::memcpy(image.surface.Row(static_cast<LONG>(m_data->rowsWritten + i)),
                  pixels + static_cast<size_t>(i) * stride, static_cast<size_t>(rowBytes));
    }
    m_data->rowsWritten += lines;
    return S_OK;
  }
  // Appends a rectangle of another bitmap, or all of it when prc is null, below the rows already
  // written. Nothing is converted, so the source must already be 24-bit.
  HRESULT STDMETHODCALLTYPE WriteSource(IWICBitmapSource* source, WICRect* prc) override {
    if (!m_initialised || m_data->committed) return WINCODEC_ERR_WRONGSTATE;
    if (source == nullptr) return E_INVALIDARG;
    UINT w = 0, h = 0;
    HRESULT hr = source->GetSize(&w, &h);
    if (FAILED(hr)) return hr;
    WICPixelFormatGUID format{};
    if (FAILED(source->GetPixelFormat(&format)) || !(format == GUID_WICPixelFormat24bppBGR)) {
      return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    }
    const WICRect r = prc != nullptr ? *prc : WICRect{0, 0, static_cast<INT>(w), static_cast<INT>(h)};
    // Without an earlier SetSize the frame takes the size of this first rectangle.
    if (m_data->image.surface.bits == nullptr) {
      hr = SetSize(static_cast<UINT>(r.Width), static_cast<UINT>(r.Height));
      if (FAILED(hr)) return hr;
    }
    OwnedImage& image = m_data->image;
    // The rectangle must span the full frame width and fit in the rows that remain. Its position
    // within the source is left to the source's CopyPixels to check.
    if (r.Width != image.surface.width ||
        r.Height > image.surface.height - static_cast<INT>(m_data->rowsWritten) || r.Height <= 0) {
      return E_INVALIDARG;
    }
    // The source writes straight into the surface, starting at the next free row and using the
    // surface's own stride. If it fails, rowsWritten is unchanged and the same rows can be written
    // again.
    hr = source->CopyPixels(&r, image.surface.stride, image.surface.stride * static_cast<UINT>(r.Height),
                            image.surface.Row(static_cast<LONG>(m_data->rowsWritten)));
    if (FAILED(hr)) return hr;
    m_data->rowsWritten += static_cast<UINT>(r.Height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    // Every row must have been supplied, so a partly filled image never reaches the encoder. A
    // second commit is refused.
    if (!m_initialised || m_data->committed || m_data->image.surface.bits == nullptr ||
        m_data->rowsWritten != static_cast<UINT>(m_data->image.surface.height)) {
      return WINCODEC_ERR_WRONGSTATE;
    }
    m_data->committed = true;
    return S_OK;
  }

 private:
  std::shared_ptr<FrameData> m_data;
  bool m_initialised = false;
  double m_dpiX = 96.0;
  double m_dpiY = 96.0;
};

// Writes one BMP to a stream. Initialize takes the stream, CreateNewFrame makes the single frame,
// and Commit encodes it after the frame's own Commit. Nothing reaches the stream before that last
// call.
class Encoder : public ComObject<Answer<IWICBitmapEncoder, IID_IWICBitmapEncoder>> {
 public:
  ~Encoder() override {
    if (m_stream != nullptr) m_stream->Release();
  }
  HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    if (m_stream != nullptr) return WINCODEC_ERR_WRONGSTATE;
    if (stream == nullptr) return E_INVALIDARG;
    // The stream is used only at Commit, so a reference is held until the encoder is destroyed.
    // The cache option has no effect.
    stream->AddRef();
    m_stream = stream;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_ContainerFormatBmp;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) override {
    if (m_stream == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    if (m_frame) return WINCODEC_ERR_WRONGSTATE;  // a BMP holds one frame
    if (frame == nullptr) return E_INVALIDARG;
    // Kept here as well as in the frame object, both to reach the pixels at Commit and to mark
    // that the one frame has been handed out.
    m_frame = std::make_shared<FrameData>();
    *frame = new FrameEncode(m_frame);
    // The options bag is optional; a caller that passes null simply gets none.
    if (options != nullptr) *options = new PropertyBag();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    if (!m_frame || !m_frame->committed || m_committed) return WINCODEC_ERR_WRONGSTATE;
    // Set before writing, so a failed attempt cannot be repeated: part of the file may already be
    // in the stream, and a second try would follow it.
    m_committed = true;
    IStream* stream = m_stream;
    const OwnedImage& image = m_frame->image;
    // EncodeBmp passes its output to this callback. A write that succeeds but stores fewer bytes
    // than asked counts as a failure too.
    const bool ok = zu::gdi::EncodeBmp(image.surface, image.dpiX, image.dpiY, [stream](const void* pv, DWORD cb) {
      ULONG written = 0;
      return stream->Write(pv, cb, &written) == S_OK && written == cb;
    });
    // Whatever made the encoding fail, the caller sees STG_E_MEDIUMFULL; the stream's own error
    // code is not kept.
    return ok ? S_OK : STG_E_MEDIUMFULL;
  }

 private:
  IStream* m_stream = nullptr;
  std::shared_ptr<FrameData> m_frame;
  bool m_committed = false;
};

// Entry point to the other classes. It has no state, so separate instances behave alike.
class Factory : public ComObject<Answer<IWICImagingFactory, IID_IWICImagingFactory>> {
 public:
  HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR name, const GUID*, DWORD, WICDecodeOptions,
                                                      IWICBitmapDecoder** decoder) override {
    if (decoder == nullptr || name == nullptr) return E_INVALIDARG;
    *decoder = nullptr;
    std::shared_ptr<OwnedImage> image;
    // The whole file is read and converted here, so a missing or damaged file is reported now and
    // not by GetFrame or CopyPixels. The vendor, access and metadata arguments are ignored.
    const HRESULT hr = Decode(name, &image);
    if (FAILED(hr)) return hr;
    *decoder = new Decoder(std::move(image));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** scaler) override {
    // The interface is named explicitly because T could not be deduced: the two arguments would
    // give Scaler and IWICBitmapScaler.
    return HandOut<IWICBitmapScaler>(new Scaler(), scaler);
  }
  HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** stream) override {
    return HandOut<IWICStream>(new FileStream(), stream);
  }
  HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID container, const GUID*, IWICBitmapEncoder** encoder) override {
    if (encoder == nullptr) return E_INVALIDARG;
    *encoder = nullptr;
    // BMP is the only container written. The out pointer is cleared first, so a refused format
    // leaves null behind.
    if (!(container == GUID_ContainerFormatBmp)) return WINCODEC_ERR_COMPONENTNOTFOUND;
    *encoder = new Encoder();
    return S_OK;
  }
};

// Initialising this variable registers the class during static initialisation. Its value is not
// read, hence the attribute.
[[maybe_unused]] const DWORD g_factoryRegistration =
    zu::com::RegisterClassInstances(CLSID_WICImagingFactory, [](REFIID riid, void** ppv) {
      Factory* factory = new Factory();
      // The new object starts with one reference and a successful query adds the caller's. The
      // Release that follows leaves just that one, or destroys the factory when riid is not
      // supported.
      const HRESULT hr = factory->QueryInterface(riid, ppv);
      factory->Release();
      return hr;
    });

}  // namespace
