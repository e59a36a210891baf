#include "platform/gdi/Wic.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "platform/com/ClassRegistry.h"
#include "platform/file/FileIo.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/kernel/Handle.h"

const CLSID CLSID_WICImagingFactory = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};

namespace {

using zu::gdi::OwnedImage;

constexpr HRESULT kPaletteUnavailable = static_cast<HRESULT>(0x88982F45);
constexpr HRESULT kNoThumbnail = static_cast<HRESULT>(0x88982F44);
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);

// Reference counting and interface queries for an object with one interface chain.
template <class I>
class ComObject : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || Supports(riid)) {
      *ppv = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~ComObject() = default;
  virtual bool Supports(REFIID riid) const = 0;

 private:
  std::atomic<ULONG> m_refs{1};
};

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
  const zu::gdi::Surface& s = image.surface;
  const WICRect all{0, 0, s.width, s.height};
  const WICRect r = prc != nullptr ? *prc : all;
  if (pbBuffer == nullptr) return E_INVALIDARG;
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X > s.width - r.Width || r.Y > s.height - r.Height) {
    return E_INVALIDARG;
  }
  const ULONGLONG rowBytes = 3ull * static_cast<ULONGLONG>(r.Width);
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
  OwnedImage loaded;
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
    if (s.bpp == 24) {
      std::memcpy(image->surface.Row(y), s.Row(y), 3 * static_cast<size_t>(s.width));
    } else {
      for (LONG x = 0; x < s.width; ++x) image->surface.Set(x, y, s.Get(x, y));
    }
  }
  image->dpiX = loaded.dpiX;
  image->dpiY = loaded.dpiY;
  *out = std::move(image);
  return S_OK;
}

class FrameDecode : public ComObject<IWICBitmapFrameDecode> {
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
  bool Supports(REFIID riid) const override { return riid == IID_IWICBitmapSource || riid == IID_IWICBitmapFrameDecode; }
  std::shared_ptr<OwnedImage> m_image;
};

class Decoder : public ComObject<IWICBitmapDecoder> {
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
    if (index != 0) return WINCODEC_ERR_VALUEOUTOFRANGE;
    *frame = new FrameDecode(m_image);
    return S_OK;
  }

 private:
  bool Supports(REFIID riid) const override { return riid == IID_IWICBitmapDecoder; }
  std::shared_ptr<OwnedImage> m_image;
};

class Scaler : public ComObject<IWICBitmapScaler> {
 public:
  ~Scaler() override {
    if (m_source != nullptr) m_source->Release();
  }
  HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* source, UINT w, UINT h,
                                       WICBitmapInterpolationMode mode) override {
    if (m_source != nullptr) return WINCODEC_ERR_WRONGSTATE;
    if (source == nullptr || w == 0 || h == 0 || w > zu::gdi::kMaxImageSide || h > zu::gdi::kMaxImageSide ||
        mode < WICBitmapInterpolationModeNearestNeighbor || mode > WICBitmapInterpolationModeHighQualityCubic) {
      return E_INVALIDARG;
    }
    WICPixelFormatGUID format{};
    if (FAILED(source->GetPixelFormat(&format))) return E_INVALIDARG;
    if (!(format == GUID_WICPixelFormat24bppBGR)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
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
    return m_source->GetResolution(x, y);
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return kPaletteUnavailable; }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT stride, UINT size, BYTE* buffer) override {
    if (m_source == nullptr) return WINCODEC_ERR_NOTINITIALIZED;
    if (!m_scaled) {
      const HRESULT hr = ScaleSource();
      if (FAILED(hr)) return hr;
    }
    return CopyRows(*m_scaled, prc, stride, size, buffer);
  }

 private:
  bool Supports(REFIID riid) const override { return riid == IID_IWICBitmapSource || riid == IID_IWICBitmapScaler; }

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
    m_scaled = std::move(scaled);
    return S_OK;
  }

  IWICBitmapSource* m_source = nullptr;
  UINT m_width = 0;
  UINT m_height = 0;
  WICBitmapInterpolationMode m_mode = WICBitmapInterpolationModeNearestNeighbor;
  std::unique_ptr<OwnedImage> m_scaled;
};

class FileStream : public ComObject<IWICStream> {
 public:
  ~FileStream() override {
    if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
  }
  HRESULT STDMETHODCALLTYPE InitializeFromFilename(LPCWSTR name, DWORD access) override {
    if (m_h != INVALID_HANDLE_VALUE) return WINCODEC_ERR_WRONGSTATE;
    if (name == nullptr) return E_INVALIDARG;
    const bool write = (access & GENERIC_WRITE) != 0;
    m_h = CreateFileW(name, write ? GENERIC_WRITE : GENERIC_READ, write ? 0 : FILE_SHARE_READ, nullptr,
                      write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_h == INVALID_HANDLE_VALUE ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    DWORD read = 0;
    if (m_h == INVALID_HANDLE_VALUE) return WINCODEC_ERR_NOTINITIALIZED;
    if (!ReadFile(m_h, pv, cb, &read, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
    if (pcbRead != nullptr) *pcbRead = read;
    return read == cb ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    DWORD written = 0;
    if (m_h == INVALID_HANDLE_VALUE) return WINCODEC_ERR_NOTINITIALIZED;
    if (!WriteFile(m_h, pv, cb, &written, nullptr)) return HRESULT_FROM_WIN32(GetLastError());
    if (pcbWritten != nullptr) *pcbWritten = written;
    return written == cb ? S_OK : STG_E_MEDIUMFULL;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    LARGE_INTEGER now{};
    if (m_h == INVALID_HANDLE_VALUE) return WINCODEC_ERR_NOTINITIALIZED;
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    if (!SetFilePointerEx(m_h, move, &now, origin)) return STG_E_INVALIDFUNCTION;
    if (position != nullptr) position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    if (m_h == INVALID_HANDLE_VALUE) return WINCODEC_ERR_NOTINITIALIZED;
    *stat = STATSTG{};
    LARGE_INTEGER size{};
    GetFileSizeEx(m_h, &size);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  bool Supports(REFIID riid) const override {
    return riid == IID_ISequentialStream || riid == IID_IStream || riid == IID_IWICStream;
  }
  HANDLE m_h = INVALID_HANDLE_VALUE;
};

class PropertyBag : public ComObject<IPropertyBag2> {
 public:
  HRESULT STDMETHODCALLTYPE CountProperties(ULONG* count) override {
    if (count == nullptr) return E_INVALIDARG;
    *count = 0;
    return S_OK;
  }

 private:
  bool Supports(REFIID riid) const override { return riid == IID_IPropertyBag2; }
};

// What a frame hands its encoder.
struct FrameData {
  OwnedImage image;
  UINT rowsWritten = 0;
  bool committed = false;
};

class FrameEncode : public ComObject<IWICBitmapFrameEncode> {
 public:
  explicit FrameEncode(std::shared_ptr<FrameData> data) : m_data(std::move(data)) {}

  HRESULT STDMETHODCALLTYPE Initialize(IPropertyBag2*) override {
    if (m_initialised) return WINCODEC_ERR_WRONGSTATE;
    m_initialised = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(UINT w, UINT h) override {
    if (!m_initialised || m_data->rowsWritten != 0 || m_data->committed) return WINCODEC_ERR_WRONGSTATE;
    if (w == 0 || h == 0 || !m_data->image.Allocate(static_cast<LONG>(w), static_cast<LONG>(h), 24)) {
      return w == 0 || h == 0 ? E_INVALIDARG : E_OUTOFMEMORY;
    }
    m_data->image.dpiX = m_dpiX;
    m_data->image.dpiY = m_dpiY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetResolution(double x, double y) override {
    if (!m_initialised) return WINCODEC_ERR_WRONGSTATE;
    if (!(x > 0) || !(y > 0)) return E_INVALIDARG;
    m_dpiX = m_data->image.dpiX = x;
    m_dpiY = m_data->image.dpiY = y;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelFormat(WICPixelFormatGUID* format) override {
    if (!m_initialised) return WINCODEC_ERR_WRONGSTATE;
    if (format == nullptr) return E_INVALIDARG;
    *format = GUID_WICPixelFormat24bppBGR;  // the one format written here
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WritePixels(UINT lines, UINT stride, UINT size, BYTE* pixels) override {
    OwnedImage& image = m_data->image;
    if (!m_initialised || image.surface.bits == nullptr || m_data->committed) return WINCODEC_ERR_WRONGSTATE;
    const ULONGLONG rowBytes = 3ull * static_cast<ULONGLONG>(image.surface.width);
    if (pixels == nullptr || lines == 0 || lines > static_cast<UINT>(image.surface.height) - m_data->rowsWritten ||
        stride < rowBytes || size < static_cast<ULONGLONG>(stride) * (lines - 1) + rowBytes) {
      return E_INVALIDARG;
    }
    for (UINT i = 0; i < lines; ++i) {
      std::memcpy(image.surface.Row(static_cast<LONG>(m_data->rowsWritten + i)),
                  pixels + static_cast<size_t>(i) * stride, static_cast<size_t>(rowBytes));
    }
    m_data->rowsWritten += lines;
    return S_OK;
  }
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
    if (m_data->image.surface.bits == nullptr) {
      hr = SetSize(static_cast<UINT>(r.Width), static_cast<UINT>(r.Height));
      if (FAILED(hr)) return hr;
    }
    OwnedImage& image = m_data->image;
    if (r.Width != image.surface.width ||
        r.Height > image.surface.height - static_cast<INT>(m_data->rowsWritten) || r.Height <= 0) {
      return E_INVALIDARG;
    }
    hr = source->CopyPixels(&r, image.surface.stride, image.surface.stride * static_cast<UINT>(r.Height),
                            image.surface.Row(static_cast<LONG>(m_data->rowsWritten)));
    if (FAILED(hr)) return hr;
    m_data->rowsWritten += static_cast<UINT>(r.Height);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    if (!m_initialised || m_data->committed || m_data->image.surface.bits == nullptr ||
        m_data->rowsWritten != static_cast<UINT>(m_data->image.surface.height)) {
      return WINCODEC_ERR_WRONGSTATE;
    }
    m_data->committed = true;
    return S_OK;
  }

 private:
  bool Supports(REFIID riid) const override { return riid == IID_IWICBitmapFrameEncode; }
  std::shared_ptr<FrameData> m_data;
  bool m_initialised = false;
  double m_dpiX = 96.0;
  double m_dpiY = 96.0;
};

class Encoder : public ComObject<IWICBitmapEncoder> {
 public:
  ~Encoder() override {
    if (m_stream != nullptr) m_stream->Release();
  }
  HRESULT STDMETHODCALLTYPE Initialize(IStream* stream, WICBitmapEncoderCacheOption) override {
    if (m_stream != nullptr) return WINCODEC_ERR_WRONGSTATE;
    if (stream == nullptr) return E_INVALIDARG;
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
    m_frame = std::make_shared<FrameData>();
    *frame = new FrameEncode(m_frame);
    if (options != nullptr) *options = new PropertyBag();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Commit() override {
    if (!m_frame || !m_frame->committed || m_committed) return WINCODEC_ERR_WRONGSTATE;
    m_committed = true;
    IStream* stream = m_stream;
    const OwnedImage& image = m_frame->image;
    const bool ok = zu::gdi::EncodeBmp(image.surface, image.dpiX, image.dpiY, [stream](const void* pv, DWORD cb) {
      ULONG written = 0;
      return stream->Write(pv, cb, &written) == S_OK && written == cb;
    });
    return ok ? S_OK : STG_E_MEDIUMFULL;
  }

 private:
  bool Supports(REFIID riid) const override { return riid == IID_IWICBitmapEncoder; }
  IStream* m_stream = nullptr;
  std::shared_ptr<FrameData> m_frame;
  bool m_committed = false;
};

class Factory : public ComObject<IWICImagingFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR name, const GUID*, DWORD, WICDecodeOptions,
                                                      IWICBitmapDecoder** decoder) override {
    if (decoder == nullptr || name == nullptr) return E_INVALIDARG;
    *decoder = nullptr;
    std::shared_ptr<OwnedImage> image;
    const HRESULT hr = Decode(name, &image);
    if (FAILED(hr)) return hr;
    *decoder = new Decoder(std::move(image));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** scaler) override {
    return HandOut<IWICBitmapScaler>(new Scaler(), scaler);
  }
  HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** stream) override {
    return HandOut<IWICStream>(new FileStream(), stream);
  }
  HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID container, const GUID*, IWICBitmapEncoder** encoder) override {
    if (encoder == nullptr) return E_INVALIDARG;
    *encoder = nullptr;
    if (!(container == GUID_ContainerFormatBmp)) return WINCODEC_ERR_COMPONENTNOTFOUND;
    *encoder = new Encoder();
    return S_OK;
  }

 private:
  bool Supports(REFIID riid) const override { return riid == IID_IWICImagingFactory; }
};

[[maybe_unused]] const DWORD g_factoryRegistration =
    zu::com::RegisterClassInstances(CLSID_WICImagingFactory, [](REFIID riid, void** ppv) {
      Factory* factory = new Factory();
      const HRESULT hr = factory->QueryInterface(riid, ppv);
      factory->Release();
      return hr;
    });

}  // namespace
