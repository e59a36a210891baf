#pragma once
// The one reading of a BMP file's headers and the one check of its geometry against the file. Callers keep
// their own rules on depths and compression and their own answers; what a header says and whether its rows
// fit is decided here.
#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"

namespace zu {

constexpr DWORD kBmpFileHeaderSize = 14;
constexpr DWORD kBmpInfoHeaderSize = 40;  // BITMAPINFOHEADER; larger ones start with the same fields
constexpr DWORD kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;
constexpr WORD kBmpSignature = 0x4D42;  // "BM"

// The fields of the file header and of the first 40 bytes of the information header, as stored.
struct BmpHeader {
  bool signature = false;  // the file starts with "BM"
  DWORD dataOffset = 0;    // bfOffBits
  DWORD infoSize = 0;      // biSize
  LONG width = 0;
  LONG height = 0;  // negative: top row first
  WORD bitsPerPixel = 0;
  DWORD compression = 0;
  LONG xPixelsPerMetre = 0;
  LONG yPixelsPerMetre = 0;
  DWORD coloursUsed = 0;
};

// Reads the headers from the first kBmpHeadersSize bytes of a file; false when fewer are given.
inline bool ReadBmpHeader(const BYTE* p, size_t cb, BmpHeader* h) {
  if (p == nullptr || h == nullptr || cb < kBmpHeadersSize) return false;
  const auto le16 = [p](size_t at) { return static_cast<WORD>(p[at] | (p[at + 1] << 8)); };
  const auto le32 = [p](size_t at) {
    return static_cast<DWORD>(p[at]) | (static_cast<DWORD>(p[at + 1]) << 8) | (static_cast<DWORD>(p[at + 2]) << 16) |
           (static_cast<DWORD>(p[at + 3]) << 24);
  };
  h->signature = le16(0) == kBmpSignature;
  h->dataOffset = le32(10);
  h->infoSize = le32(14);
  h->width = static_cast<LONG>(le32(18));
  h->height = static_cast<LONG>(le32(22));
  h->bitsPerPixel = le16(28);
  h->compression = le32(30);
  h->xPixelsPerMetre = static_cast<LONG>(le32(38));
  h->yPixelsPerMetre = static_cast<LONG>(le32(42));
  h->coloursUsed = le32(46);
  return true;
}

// Whether an image of width x |height| pixels, at most maxSide a side, with rows of bitsPerPixel padded to four
// bytes, lies wholly in a file of fileSize bytes from pixelOffset on. A zero height and INT32_MIN (which has no
// magnitude) are refused. Gives the bytes of a stored row and of all rows.
inline bool CheckBmpGeometry(LONG width, LONG height, WORD bitsPerPixel, LONG maxSide, ULONGLONG pixelOffset,
                             ULONGLONG fileSize, DWORD* pcbStride = nullptr, ULONGLONG* pcbPixels = nullptr) {
  if (width <= 0 || width > maxSide || height == 0 || height == INT32_MIN) return false;
  const ULONGLONG rows = static_cast<ULONGLONG>(height < 0 ? -static_cast<LONGLONG>(height) : height);
  if (rows > static_cast<ULONGLONG>(maxSide) || bitsPerPixel == 0 || bitsPerPixel > 32) return false;
  const ULONGLONG stride = (static_cast<ULONGLONG>(width) * bitsPerPixel + 31) / 32 * 4;
  if (pixelOffset > fileSize || stride * rows > fileSize - pixelOffset) return false;
  if (pcbStride != nullptr) *pcbStride = static_cast<DWORD>(stride);
  if (pcbPixels != nullptr) *pcbPixels = stride * rows;
  return true;
}

}  // namespace zu
