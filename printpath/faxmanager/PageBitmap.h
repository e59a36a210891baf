#pragma once
// Stage 1 of the page conversion on whole 24-bit page bitmaps in memory: reading and writing them, rotating
// landscape pages to portrait and bringing every page to the stage-1 width. The page bitmaps hold the page's top
// row first under a positive height, as the capture writes them; these operations keep the rows in file order.
//
// A page file is checked before use: "BM", 24 bits, no compression, width and height not zero (a negative height
// is read as top row first and made positive), the rows within the file, and at most kMaxPageSide pixels a side.
// Pixels are taken from the file header's pixel offset; files written here have the 54-byte header form.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/gdi/GdiTypes.h"
#include "printpath/faxmanager/PageImage.h"

namespace ZuFax {

constexpr LONG kStageOneWidth = 2592;
constexpr DWORD kStageOneRowBytes = kStageOneWidth * 3;
constexpr LONG kMaxPageSide = 32768;  // 109 inches at 300 dpi; keeps hostile sizes from asking for gigabytes

// The pixel rows of a page bitmap, as the file stores them.
class CBmpPixels {
 public:
  // cb zero bytes; false (buffer unchanged) when memory cannot be had.
  bool Allocate(size_t cb);
  void Release();
  BYTE* Data() const { return m_pb.get(); }
  size_t Size() const { return m_cb; }

 private:
  std::unique_ptr<BYTE[]> m_pb;
  size_t m_cb = 0;
};

// The padded size of one row of 24-bit pixels.
constexpr DWORD Stride24(DWORD dwWidth) { return (dwWidth * 3 + 3) & ~3u; }

// The checks above on a page file's headers and its size; gives the bytes of its pixel rows.
bool CheckPageHeaders(const BITMAPFILEHEADER& fh, const BITMAPINFOHEADER& ih, DWORD dwFileSize, DWORD* pcbPixels);
// The checks above on the page file's headers and size, without reading its rows: S_OK, or ZU_E_FAX_INPUT for a
// file that cannot be opened or is not a page bitmap.
HRESULT CheckPageBitmap(const std::u16string& wsPath);
// Copies a checked page file as it is, over any existing target, except that a negative height becomes positive
// (the rows staying as stored, top row first). ZU_E_FAX_INPUT when the copy fails, ZU_E_FAX_OUTPUT when the
// copy's header cannot be rewritten (the copy is then removed).
HRESULT CopyPageBitmap(const std::u16string& wsSource, const std::u16string& wsTarget);
// Reads the headers and the pixel rows of a page file. False for a file that cannot be read or fails the checks;
// a scanned page's negative height (kScannedPage) becomes positive, the rows staying as stored.
bool ReadBmpFileToBuffer(DWORD nPageKind, const std::u16string& wsPath, CBmpPixels& pixels,
                         BITMAPFILEHEADER& fileHeader, BITMAPINFOHEADER& infoHeader);
// Writes the two headers and the information header's image size in bytes of pixels over any existing file.
// False when the size exceeds the buffer or a write fails; a file that could not be written whole is removed.
bool WriteBufferToBmpFile(const std::u16string& wsPath, const CBmpPixels& pixels, const BITMAPFILEHEADER& fileHeader,
                          const BITMAPINFOHEADER& infoHeader);
// Writes the source, centred on (or cut to) the middle kStageOneWidth columns with white margins, to the target.
// Gives the page's height and the stage-1 width. ZU_E_FAX_INPUT for a source that cannot be read or is not a
// page bitmap (the out values stay, nothing is written), ZU_E_FAX_MEMORY, or ZU_E_FAX_OUTPUT when the target
// cannot be written.
HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, const std::u16string& wsTarget,
                               DWORD& nHeight, DWORD& nWidth);
// The same, the target file's bytes held in memory; the page is held once on the way.
HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, CPageImage& target, DWORD& nHeight,
                               DWORD& nWidth);
// The bytes that CopyPageBitmap would write, in memory. ZU_E_FAX_INPUT when the source cannot be read.
HRESULT LoadPageBitmap(const std::u16string& wsSource, CPageImage& image);
// Turns the page a quarter to the left in place (three quarter turns to the right): the result, of width h and
// height w, has at row r, column c the source pixel of row h - 1 - c, column r. ZU_E_FAX_INPUT for a file that
// cannot be read; E_OUTOFMEMORY or ZU_E_FAX_OUTPUT leave the file as it was.
HRESULT PerformRotation(DWORD nPageKind, const std::u16string& wsPath);
// One quarter turn to the right: the result has width h and height w, and at row r, column c the source pixel of
// row c, column w - 1 - r (in stored row order). E_FAIL with an empty buffer when memory cannot be had.
HRESULT RotateImage90(const BITMAPINFOHEADER& infoIn, const CBmpPixels& pixelsIn, BITMAPINFOHEADER& infoOut,
                      CBmpPixels& pixelsOut);

}  // namespace ZuFax
