#pragma once
// GDI+ as the system uses it: start-up and shut-down, bitmaps loaded from BMP files or made from a GDI bitmap or
// from a size, drawing one bitmap scaled onto another with the named interpolation modes, and saving as BMP with
// the one encoder there is ("image/bmp").
//
// Objects made before GdiplusStartup, or after the last GdiplusShutdown, report GdiplusNotInitialized. A bitmap
// that cannot be made reports its failure through GetLastStatus, as GDI+ does. The default interpolation is
// bilinear without prefiltering (as GDI+'s); pixel centres map onto pixel centres, and edges repeat their pixels
// instead of fading.
#include <memory>

#include "platform/base/Export.h"
#include "platform/gdi/GdiTypes.h"

namespace zu::gdi {
struct OwnedImage;
// Calls of GdiplusStartup so far in this process (tests see whether a step started GDI+).
ZU_API ULONG GdiplusStartupCalls();
}  // namespace zu::gdi

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;

enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

ZU_API Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
ZU_API void GdiplusShutdown(ULONG_PTR token);

class ZU_API Color {
 public:
  Color() : m_argb(0xFF000000) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b)
      : m_argb((static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b) {}
  Color(BYTE r, BYTE g, BYTE b) : Color(255, r, g, b) {}
  explicit Color(ARGB argb) : m_argb(argb) {}
  ARGB GetValue() const { return m_argb; }
  BYTE GetA() const { return static_cast<BYTE>(m_argb >> 24); }
  BYTE GetR() const { return static_cast<BYTE>(m_argb >> 16); }
  BYTE GetG() const { return static_cast<BYTE>(m_argb >> 8); }
  BYTE GetB() const { return static_cast<BYTE>(m_argb); }

 private:
  ARGB m_argb;
};

struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

// The encoders: one, for BMP.
ZU_API Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
ZU_API Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

struct EncoderParameters;  // only a null list is taken

class Rect {
 public:
  Rect() = default;
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
  INT X = 0;
  INT Y = 0;
  INT Width = 0;
  INT Height = 0;
};

enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

class BitmapData {
 public:
  UINT Width = 0;
  UINT Height = 0;
  INT Stride = 0;
  Gdiplus::PixelFormat PixelFormat = 0;
  void* Scan0 = nullptr;
  UINT_PTR Reserved = 0;
};

class ZU_API Image {
 public:
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  REAL GetHorizontalResolution();
  REAL GetVerticalResolution();
  Status GetLastStatus();
  Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams = nullptr);

 protected:
  Image();
  Status SetStatus(Status s);
  bool Usable();

  std::unique_ptr<zu::gdi::OwnedImage> m_image;
  Status m_lastResult = Ok;  // the last call's
  Status m_loadStatus = Ok;  // why the image could not be made, for every later call

  friend class Graphics;
};

class ZU_API Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  Bitmap(HBITMAP hbm, HPALETTE hpal);

  static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);

  // A DIB section of the bitmap over the background (24 bits for an image without alpha, else 32); the caller
  // deletes it with DeleteObject.
  Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn);
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
  Status SetResolution(REAL xdpi, REAL ydpi);
  // The pixels of a rectangle in place, in the bitmap's own format only (no conversion, no caller's buffer); one
  // lock at a time.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);

 private:
  bool m_locked = false;
};

class ZU_API Graphics {
 public:
  explicit Graphics(Image* image);
  ~Graphics() = default;
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  static Graphics* FromImage(Image* image);

  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  Status Clear(const Color& color);
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const { return m_mode; }
  Status GetLastStatus();

 private:
  Status SetStatus(Status s);

  Image* m_target;
  InterpolationMode m_mode = InterpolationModeBilinear;
  Status m_lastResult = Ok;
  Status m_state = Ok;
};

}  // namespace Gdiplus
