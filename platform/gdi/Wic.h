#pragma once
// The Windows Imaging Component as the system uses it: the imaging factory (an in-process COM class), a BMP
// decoder for a file, a bitmap scaler with the named interpolation modes, a stream on a file and a BMP encoder.
// The interfaces carry the operations used here, in COM's rules; they are not binary-compatible with Windows'.
//
// Decoded frames give 24-bit blue-green-red pixels (32-bit with alpha for an image that has it). The encoder
// writes 24-bit (or 32-bit) BMP files. CoCreateInstance finds the factory once this file's class identifier is
// used by the program.
#include "platform/base/Export.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"

using WICPixelFormatGUID = GUID;
using REFWICPixelFormatGUID = const GUID&;

struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

enum WICDecodeOptions { WICDecodeMetadataCacheOnDemand = 0, WICDecodeMetadataCacheOnLoad = 1 };
enum WICBitmapEncoderCacheOption {
  WICBitmapEncoderCacheInMemory = 0,
  WICBitmapEncoderCacheTempFile = 1,
  WICBitmapEncoderNoCache = 2,
};
enum WICBitmapInterpolationMode {
  WICBitmapInterpolationModeNearestNeighbor = 0,
  WICBitmapInterpolationModeLinear = 1,
  WICBitmapInterpolationModeCubic = 2,
  WICBitmapInterpolationModeFant = 3,
  WICBitmapInterpolationModeHighQualityCubic = 4,
};

constexpr HRESULT WINCODEC_ERR_WRONGSTATE = static_cast<HRESULT>(0x88982F04);
constexpr HRESULT WINCODEC_ERR_VALUEOUTOFRANGE = static_cast<HRESULT>(0x88982F05);
constexpr HRESULT WINCODEC_ERR_UNKNOWNIMAGEFORMAT = static_cast<HRESULT>(0x88982F07);
constexpr HRESULT WINCODEC_ERR_NOTINITIALIZED = static_cast<HRESULT>(0x88982F0C);
constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = static_cast<HRESULT>(0x88982F50);
constexpr HRESULT WINCODEC_ERR_BADIMAGE = static_cast<HRESULT>(0x88982F60);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = static_cast<HRESULT>(0x88982F80);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDOPERATION = static_cast<HRESULT>(0x88982F81);

// Defined in Wic.cpp, so that a program that names the class links its registration.
ZU_API extern const CLSID CLSID_WICImagingFactory;

DEFINE_GUID(IID_IWICImagingFactory, 0xEC5EC8A9, 0xC395, 0x4314, 0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70);
DEFINE_GUID(IID_IWICBitmapSource, 0x00000120, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94);
DEFINE_GUID(IID_IWICBitmapFrameDecode, 0x3B16811B, 0x6A43, 0x4EC9, 0xA8, 0x13, 0x3D, 0x93, 0x0C, 0x13, 0xB9, 0x40);
DEFINE_GUID(IID_IWICBitmapDecoder, 0x9EDDE9E7, 0x8DEE, 0x47EA, 0x99, 0xDF, 0xE6, 0xFA, 0xF2, 0xED, 0x44, 0xBF);
DEFINE_GUID(IID_IWICBitmapScaler, 0x00000302, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94);
DEFINE_GUID(IID_IWICStream, 0x135FF860, 0x22B7, 0x4DDF, 0xB0, 0xF6, 0x21, 0x8F, 0x4F, 0x29, 0x9A, 0x43);
DEFINE_GUID(IID_IWICBitmapEncoder, 0x00000103, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94);
DEFINE_GUID(IID_IWICBitmapFrameEncode, 0x00000105, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94);
DEFINE_GUID(IID_IPropertyBag2, 0x22F55882, 0x280B, 0x11D0, 0xA8, 0xA9, 0x00, 0xA0, 0xC9, 0x0C, 0x20, 0x04);
DEFINE_GUID(GUID_ContainerFormatBmp, 0x0AF1D87E, 0xFCFE, 0x4188, 0xBD, 0xEB, 0xA7, 0x90, 0x64, 0x71, 0xCB, 0xE3);
DEFINE_GUID(GUID_WICPixelFormat24bppBGR, 0x6FDDC324, 0x4E03, 0x4BFE, 0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0C);
DEFINE_GUID(GUID_WICPixelFormat32bppBGR, 0x6FDDC324, 0x4E03, 0x4BFE, 0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0E);
DEFINE_GUID(GUID_WICPixelFormat32bppBGRA, 0x6FDDC324, 0x4E03, 0x4BFE, 0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0F);

struct IWICPalette : IUnknown {};  // palettes are not handed out here

struct IWICBitmapSource : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSize(UINT* puiWidth, UINT* puiHeight) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pPixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResolution(double* pDpiX, double* pDpiY) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* pIPalette) = 0;
  // Rows of the rectangle (null: the whole image), top row first, cbStride bytes apart.
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* prc, UINT cbStride, UINT cbBufferSize,
                                               BYTE* pbBuffer) = 0;
};

struct IWICBitmapFrameDecode : IWICBitmapSource {
  virtual HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** ppIThumbnail) = 0;
};

struct IWICBitmapDecoder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* pguidContainerFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* pCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** ppIBitmapFrame) = 0;
};

struct IWICBitmapScaler : IWICBitmapSource {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IWICBitmapSource* pISource, UINT uiWidth, UINT uiHeight,
                                               WICBitmapInterpolationMode mode) = 0;
};

struct IWICStream : IStream {
  virtual HRESULT STDMETHODCALLTYPE InitializeFromFilename(LPCWSTR wzFileName, DWORD dwDesiredAccess) = 0;
};

struct IPropertyBag2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CountProperties(ULONG* pcProperties) = 0;
};

struct IWICBitmapFrameEncode : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IPropertyBag2* pIEncoderOptions) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(UINT uiWidth, UINT uiHeight) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetResolution(double dpiX, double dpiY) = 0;
  // Takes the closest format the encoder writes and gives it back.
  virtual HRESULT STDMETHODCALLTYPE SetPixelFormat(WICPixelFormatGUID* pPixelFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE WritePixels(UINT lineCount, UINT cbStride, UINT cbBufferSize, BYTE* pbPixels) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteSource(IWICBitmapSource* pIBitmapSource, WICRect* prc) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};

struct IWICBitmapEncoder : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(IStream* pIStream, WICBitmapEncoderCacheOption cacheOption) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* pguidContainerFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateNewFrame(IWICBitmapFrameEncode** ppIFrameEncode,
                                                   IPropertyBag2** ppIEncoderOptions) = 0;
  // Writes the committed frame to the stream.
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
};

struct IWICImagingFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateDecoderFromFilename(LPCWSTR wzFilename, const GUID* pguidVendor,
                                                              DWORD dwDesiredAccess, WICDecodeOptions metadataOptions,
                                                              IWICBitmapDecoder** ppIDecoder) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapScaler(IWICBitmapScaler** ppIBitmapScaler) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStream(IWICStream** ppIWICStream) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEncoder(REFGUID guidContainerFormat, const GUID* pguidVendor,
                                                  IWICBitmapEncoder** ppIEncoder) = 0;
};
