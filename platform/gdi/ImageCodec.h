#pragma once
// What GDI+ and the imaging component share: an image that owns its pixels, the BMP reader and writer, and the
// scaler with its interpolations.
#include <functional>
#include <string>

#include "platform/gdi/GdiInternal.h"

namespace zu::gdi {

// An image in memory, rows from the top. A 32-bit image keeps alpha in the fourth byte when hasAlpha is set.
struct OwnedImage {
  OwnedImage() = default;
  ~OwnedImage();
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;

  // Sizes the image and allocates zeroed rows padded to 4 bytes; false for sizes out of range or no memory.
  bool Allocate(LONG width, LONG height, WORD bpp);

  Surface surface;
  bool hasAlpha = false;
  double dpiX = 96.0;
  double dpiY = 96.0;
};

// Images larger than this are refused, whatever their file claims.
constexpr unsigned long long kMaxImageBytes = 1ull << 30;
constexpr LONG kMaxImageSide = 65535;

enum class CodecResult { kOk, kNotFound, kAccessDenied, kUnknownFormat, kCorrupt, kOutOfMemory, kWriteFailed };

// Reads a BMP file (1, 4, 8, 16, 24 or 32 bits, uncompressed or bit fields, either row order); 16-bit images
// become 24-bit ones. The file's rows are checked against its size before they are read.
CodecResult LoadBmp(const std::u16string& path, OwnedImage& image);
// Hands the bytes of a BMP file out in order; false stops the encoding.
using BmpWriter = std::function<bool(const void* pv, DWORD cb)>;
bool EncodeBmp(const Surface& image, double dpiX, double dpiY, const BmpWriter& write);
// Writes the image as a BMP of its depth (bottom row first); a file that could not be written whole is removed.
CodecResult SaveBmp(const Surface& image, double dpiX, double dpiY, const std::u16string& path);

enum class Interpolation { kNearest, kLinear, kCubic, kArea };

// Scales the whole source onto the rectangle of the destination (clipped to it), over what the destination
// holds where the source has alpha. Prefiltered linear and cubic filters widen with the reduction, so that a page
// shrunk to a third still averages every source pixel; plain ones sample. Area (the imaging component's Fant)
// averages the source pixels under each destination pixel and is linear when enlarging. The destination has 24
// or 32 bits. False when memory cannot be had.
bool Scale(const Surface& source, bool sourceAlpha, Surface& destination, bool destinationAlpha, const RECT& target,
           Interpolation interpolation, bool prefilter);

}  // namespace zu::gdi
