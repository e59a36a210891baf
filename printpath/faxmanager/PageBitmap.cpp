/*
 * Reads, checks, copies, rotates and re-widths 24-bit page bitmaps. CheckPageBitmap,
 * ReadBmpFileToBuffer and the in-memory AdjustTheBmpRasterPage read both headers and pass them to
 * CheckPageHeaders, which also yields the pixel byte count; CopyPageBitmap and LoadPageBitmap take
 * the page as already checked. PerformRotation builds on ReadBmpFileToBuffer and replaces the
 * page's file, while the width adjustment fills a CPageImage that its file variant then writes
 * out. No state is kept between calls.
 */
#include "printpath/faxmanager/PageBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/base/BmpHeader.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/kernel/Handle.h"
#include "printpath/faxmanager/ConversionErrors.h"
#include "printpath/faxmanager/CorvoAiOPageInfo.h"
#include "printpath/faxmanager/FileHandle.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

namespace {

// 14 + 40 = 54 bytes: the smallest file accepted, and the pixel offset of the files built here.
constexpr DWORD kHeadersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// A short read at the end of the file makes ReadFile succeed with fewer bytes, so the count is
// compared as well.
bool ReadExactly(HANDLE hFile, void* pv, DWORD cb) {
  DWORD read = 0;
  return ReadFile(hFile, pv, cb, &read, nullptr) && read == cb;
}

// Refuses an invalid handle, so that callers may go on to their writes after a failed CreateFileW
// and find the failure in the result.
bool WriteExactly(HANDLE hFile, const void* pv, DWORD cb) {
  DWORD written = 0;
  return hFile != INVALID_HANDLE_VALUE && WriteFile(hFile, pv, cb, &written, nullptr) && written == cb;
}

void CloseAfterRead(HANDLE hFile, bool bFailed) {
  if (!CloseHandle(hFile) && bFailed) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CFaxImagePipe::ReadBmpFileToBuffer - CloseHandle(hFile) - failed.");
  }
}

// The headers of a file written by this stage: pixels right after the 40-byte information header.
void NormaliseHeaders(BITMAPFILEHEADER& fh, BITMAPINFOHEADER& ih) {
  // bfSize is derived from biSizeImage, so the caller must set the new image size first. A source
  // with a longer information header is brought down to the 40-byte form here, which is why biSize
  // is reset too.
  fh.bfOffBits = kHeadersSize;
  fh.bfSize = kHeadersSize + ih.biSizeImage;
  ih.biSize = sizeof(BITMAPINFOHEADER);
}

}  // namespace

// *pcbPixels is written only on success. Callers chain this after the two header reads and use the
// count for their allocation and pixel read.
bool CheckPageHeaders(const BITMAPFILEHEADER& fh, const BITMAPINFOHEADER& ih, DWORD dwFileSize, DWORD* pcbPixels) {
  if (fh.bfType != zu::kBmpSignature || ih.biBitCount != 24 || ih.biCompression != BI_RGB) return false;
  ULONGLONG cb = 0;
  // A pixel offset below 54 would place the rows inside the headers.
  if (fh.bfOffBits < kHeadersSize ||
      !zu::CheckBmpGeometry(ih.biWidth, ih.biHeight, 24, kMaxPageSide, fh.bfOffBits, dwFileSize, nullptr, &cb)) {
    return false;
  }
  *pcbPixels = static_cast<DWORD>(cb);
  return true;
}

bool CBmpPixels::Allocate(size_t cb) {
  // At least one byte is requested, so a size of 0 still gives a non-null pointer. The new block
  // is obtained before the old one is freed, which keeps the old contents on failure but needs
  // room for both at once.
  std::unique_ptr<BYTE[]> pb(new (std::nothrow) BYTE[cb == 0 ? 1 : cb]());
  if (!pb) return false;
  m_pb = std::move(pb);
  m_cb = cb;
  return true;
}

void CBmpPixels::Release() {
  m_pb.reset();
  m_cb = 0;
}

HRESULT CheckPageBitmap(const std::u16string& wsPath) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::CheckPageBitmap", u"file = %s", wsPath.c_str());
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return zuLog.SetResult(ZU_E_FAX_INPUT);
  const DWORD dwFileSize = GetFileSize(hFile, nullptr);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  DWORD cbPixels = 0;
  // The order matters: the size test comes before the reads, and each read moves the file position
  // on, so the information header is taken from byte 14.
  const bool ok = dwFileSize != INVALID_FILE_SIZE && dwFileSize >= kHeadersSize && ReadExactly(hFile, &fh, sizeof fh) &&
                  ReadExactly(hFile, &ih, sizeof ih) && CheckPageHeaders(fh, ih, dwFileSize, &cbPixels);
  CloseHandle(hFile);
  if (!ok) {
    ZU_LOG(ZuLogging::kLogError, u"not a readable 24-bit page bitmap: %s", wsPath.c_str());
    return zuLog.SetResult(ZU_E_FAX_INPUT);
  }
  return S_OK;
}

HRESULT CopyPageBitmap(const std::u16string& wsSource, const std::u16string& wsTarget) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::CopyPageBitmap", u"source = %s", wsSource.c_str());
  // FALSE lets the copy replace an existing target.
  if (!CopyFileW(wsSource.c_str(), wsTarget.c_str(), FALSE)) {
    ZU_LOG(ZuLogging::kLogError, u"CopyFileW failed, err = %d", ::GetLastError());
    return zuLog.SetResult(ZU_E_FAX_INPUT);
  }
  HANDLE hFile = CreateFileW(wsTarget.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  bool ok = hFile != INVALID_HANDLE_VALUE && ReadExactly(hFile, &fh, sizeof fh) && ReadExactly(hFile, &ih, sizeof ih);
  // A height of -3508 becomes 3508. Pages with a positive height are left exactly as CopyFileW
  // made them.
  if (ok && ih.biHeight < 0) {
    // Top row first either way: the height is made positive and the rows stay as stored, as for every page.
    ih.biHeight = -ih.biHeight;
    // After the two reads the position is 54, so it is set back to 14 and only the 40 bytes of the
    // information header are rewritten.
    ok = SetFilePointer(hFile, sizeof fh, nullptr, FILE_BEGIN) == sizeof fh && WriteExactly(hFile, &ih, sizeof ih);
  }
  // A failed close counts as a failed write, and it has to come before the delete because the
  // handle was opened without sharing.
  if (hFile != INVALID_HANDLE_VALUE && !CloseHandle(hFile)) ok = false;
  if (!ok) {
    DeleteFileW(wsTarget.c_str());
    return zuLog.SetResult(ZU_E_FAX_OUTPUT);
  }
  return S_OK;
}

// Everything is read into locals, and the three out parameters are assigned after the last check,
// so a failure leaves the caller's buffer and headers untouched.
bool ReadBmpFileToBuffer(DWORD nPageKind, const std::u16string& wsPath, CBmpPixels& pixels,
                         BITMAPFILEHEADER& fileHeader, BITMAPINFOHEADER& infoHeader) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::CFaxImagePipe::ReadBmpFileToBuffer");
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return zuLog.Return(false);
  const DWORD dwFileSize = GetFileSize(hFile, nullptr);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  DWORD cbPixels = 0;
  CBmpPixels buffer;
  // Each term relies on the ones before it: CheckPageHeaders sets cbPixels for the allocation, and
  // the seek goes to bfOffBits because a source may have more than 54 bytes ahead of its rows.
  const bool ok = dwFileSize != INVALID_FILE_SIZE && dwFileSize >= kHeadersSize && ReadExactly(hFile, &fh, sizeof fh) &&
                  ReadExactly(hFile, &ih, sizeof ih) && CheckPageHeaders(fh, ih, dwFileSize, &cbPixels) &&
                  SetFilePointer(hFile, static_cast<LONG>(fh.bfOffBits), nullptr, FILE_BEGIN) == fh.bfOffBits &&
                  buffer.Allocate(cbPixels) && ReadExactly(hFile, buffer.Data(), cbPixels);
  if (!ok) ZU_LOG(ZuLogging::kLogError, u"not a readable 24-bit page bitmap: %s", wsPath.c_str());
  CloseAfterRead(hFile, !ok);
  if (!ok) return zuLog.Return(false);
  // Top row first: a negative height is made positive, the rows staying as stored.
  if (ih.biHeight < 0) ih.biHeight = -ih.biHeight;
  (void)nPageKind;
  pixels = std::move(buffer);
  fileHeader = fh;
  infoHeader = ih;
  return zuLog.Return(true);
}

bool WriteBufferToBmpFile(const std::u16string& wsPath, const CBmpPixels& pixels, const BITMAPFILEHEADER& fileHeader,
                          const BITMAPINFOHEADER& infoHeader) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::CFaxImagePipe::WriteBufferToBmpFile");
  ZU_LOG(ZuLogging::kLogInfo, u"File name is: %s", wsPath.c_str());
  // The pixel write below takes its length from the header, not from the buffer, so a larger value
  // would read past the end of the pixels.
  if (infoHeader.biSizeImage > pixels.Size()) {
    ZU_LOG(ZuLogging::kLogError, u"image size %u exceeds the %u bytes of pixels", infoHeader.biSizeImage,
           static_cast<DWORD>(pixels.Size()));
    return zuLog.Return(false);
  }
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) ZU_LOG(ZuLogging::kLogInfo, u"Invalid file handle in CreateBMPFile.");
  bool ok = true;
  if (!WriteExactly(hFile, &fileHeader, sizeof fileHeader)) {
    ZU_LOG(ZuLogging::kLogInfo, u"Error in writing fileheader");
    ok = false;
  }
  if (!WriteExactly(hFile, &infoHeader, sizeof infoHeader)) {
    ZU_LOG(ZuLogging::kLogInfo, u"Error in writing infoheader\r\n");
    ok = false;
  }
  if (!WriteExactly(hFile, pixels.Data(), infoHeader.biSizeImage)) {
    ZU_LOG(ZuLogging::kLogInfo, u"Error in writing actual bits");
    ok = false;
  }
  // With no handle nothing was created, so a file already at that path is not deleted. The close
  // comes first because the unshared handle would block the delete.
  if (hFile != INVALID_HANDLE_VALUE) {
    if (!CloseHandle(hFile)) ok = false;
    if (!ok) DeleteFileW(wsPath.c_str());  // a page cut short would pass for a whole one
  }
  return zuLog.Return(ok);
}

// Runs the in-memory variant and then writes its bytes. The sizes go through h and w so that the
// caller's values change only once the file is complete.
HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, const std::u16string& wsTarget,
                               DWORD& nHeight, DWORD& nWidth) {
  CPageImage target;
  DWORD h = nHeight, w = nWidth;
  const HRESULT hr = AdjustTheBmpRasterPage(nPageKind, wsSource, target, h, w);
  if (FAILED(hr)) return hr;
  if (!target.WriteToFile(wsTarget)) return ZU_E_FAX_OUTPUT;
  nHeight = h;
  nWidth = w;
  return S_OK;
}

HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, CPageImage& target, DWORD& nHeight,
                               DWORD& nWidth) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::AdjustTheBmpRasterPage", u"source = %s", wsSource.c_str());
  (void)nPageKind;
  CFileHandle file;
  ULONGLONG cbFile = 0;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  DWORD cbPixels = 0;
  // The size is fetched as 64 bits and limited to 32, so the cast handed to CheckPageHeaders loses
  // nothing.
  if (!file.OpenForReading(wsSource) || !file.Size(&cbFile) || cbFile < kHeadersSize || cbFile > 0xFFFFFFFFull ||
      !file.ReadExactly(&fh, sizeof fh) || !file.ReadExactly(&ih, sizeof ih) ||
      !CheckPageHeaders(fh, ih, static_cast<DWORD>(cbFile), &cbPixels) || !file.Seek(fh.bfOffBits)) {
    ZU_LOG(ZuLogging::kLogError, u"not a readable 24-bit page bitmap: %s", wsSource.c_str());
    return zuLog.SetResult(ZU_E_FAX_INPUT);
  }
  // Top row first: a negative height is made positive, the rows staying as stored.
  if (ih.biHeight < 0) ih.biHeight = -ih.biHeight;
  const DWORD w = static_cast<DWORD>(ih.biWidth);
  const DWORD h = static_cast<DWORD>(ih.biHeight);
  const size_t srcStride = Stride24(w);
  // 2592 * 3 = 7776 is a multiple of 4, so a stage-1 row needs no padding and this equals its
  // bitmap stride.
  constexpr size_t dstStride = kStageOneRowBytes;
  const size_t cbTarget = dstStride * h;
  // The rows are read into the target and moved into place there, so that the page is held once.
  CPageImage image;
  // The block must hold the rows both before and after the move. For 2480 x 3508 the source takes
  // 7440 * 3508 bytes and the target 7776 * 3508, so the target decides; for a page wider than
  // 2592 the source does.
  if (!image.Allocate(kHeadersSize + std::max<size_t>(cbPixels, cbTarget))) return zuLog.SetResult(ZU_E_FAX_MEMORY);
  BYTE* const pixels = image.Data() + kHeadersSize;
  if (!file.ReadExactly(pixels, cbPixels)) {
    ZU_LOG(ZuLogging::kLogError, u"not a readable 24-bit page bitmap: %s", wsSource.c_str());
    return zuLog.SetResult(ZU_E_FAX_INPUT);
  }
  file.Close();
  const DWORD stageWidth = static_cast<DWORD>(kStageOneWidth);
  // A page exactly 2592 wide takes the other branch, where the offset is 0 and the strides are
  // equal, so its rows stay in place.
  if (w < stageWidth) {
    // Rows grow: the last first, so that none is overwritten before it has moved.
    const size_t left = 3 * size_t{(stageWidth - w) / 2}, middle = 3 * size_t{w};
    for (DWORD y = h; y-- > 0;) {
      BYTE* dst = pixels + y * dstStride;
      // The move precedes the fills because the source row can lie under the margins, and memmove
      // is needed since the two ranges can overlap. Only the pixel bytes are taken, so the
      // source's row padding ends up overwritten with white.
      std::memmove(dst + left, pixels + y * srcStride, middle);
      std::memset(dst, 0xFF, left);
      std::memset(dst + left + middle, 0xFF, dstStride - left - middle);
    }
  } else {
    // For w = 3000, 204 columns (612 bytes) are dropped on the left and 204 on the right; an odd
    // excess drops one more on the right.
    const size_t from = 3 * size_t{(w - stageWidth) / 2};
    // Rows shrink or keep their size, so the first goes first: row y ends at or before the start
    // of source row y + 1, which is therefore still intact.
    for (DWORD y = 0; y < h; ++y) std::memmove(pixels + y * dstStride, pixels + y * srcStride + from, dstStride);
  }
  ih.biWidth = kStageOneWidth;
  ih.biSizeImage = static_cast<DWORD>(cbTarget);
  // Must follow the new biSizeImage, from which the file size is computed.
  NormaliseHeaders(fh, ih);
  std::memcpy(image.Data(), &fh, sizeof fh);
  std::memcpy(image.Data() + sizeof fh, &ih, sizeof ih);
  // Cuts off what a wider source left behind the last target row, so that the size is that of the
  // finished file.
  image.Truncate(kHeadersSize + cbTarget);
  target = std::move(image);
  nHeight = h;
  nWidth = stageWidth;
  return S_OK;
}

HRESULT LoadPageBitmap(const std::u16string& wsSource, CPageImage& image) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::LoadPageBitmap", u"source = %s", wsSource.c_str());
  CFileHandle file;
  ULONGLONG cbFile = 0;
  CPageImage bytes;
  // The lower bound guarantees that the information header read below lies inside the buffer.
  // Running out of memory is reported as ZU_E_FAX_INPUT here too.
  if (!file.OpenForReading(wsSource) || !file.Size(&cbFile) || cbFile < kHeadersSize || cbFile > 0xFFFFFFFFull ||
      !bytes.Allocate(static_cast<size_t>(cbFile)) || !file.ReadExactly(bytes.Data(), static_cast<DWORD>(cbFile))) {
    return zuLog.SetResult(ZU_E_FAX_INPUT);
  }
  BITMAPINFOHEADER ih{};
  // Copied out and back because offset 14 is not aligned for the header's 4-byte fields.
  std::memcpy(&ih, bytes.Data() + sizeof(BITMAPFILEHEADER), sizeof ih);
  if (ih.biHeight < 0) {
    // Top row first either way: the height is made positive and the rows stay as stored, as for every page.
    ih.biHeight = -ih.biHeight;
    std::memcpy(bytes.Data() + sizeof(BITMAPFILEHEADER), &ih, sizeof ih);
  }
  image = std::move(bytes);
  return S_OK;
}

HRESULT RotateImage90(const BITMAPINFOHEADER& infoIn, const CBmpPixels& pixelsIn, BITMAPINFOHEADER& infoOut,
                      CBmpPixels& pixelsOut) {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::RotateImage90");
  // Emptied first so that a failure cannot leave an older page in it. The two buffers must
  // therefore be different objects.
  pixelsOut.Release();
  const DWORD w = static_cast<DWORD>(infoIn.biWidth);
  const DWORD h = static_cast<DWORD>(infoIn.biHeight);
  const DWORD srcStride = Stride24(w);
  const DWORD dstStride = Stride24(h);
  // The signed fields are tested because a negative size would have become a huge unsigned one,
  // and the product is formed in 64 bits so that it cannot wrap.
  if (infoIn.biBitCount != 24 || infoIn.biWidth <= 0 || infoIn.biHeight <= 0 ||
      static_cast<unsigned long long>(srcStride) * h > pixelsIn.Size()) {
    return zuLog.SetResult(E_INVALIDARG);
  }
  if (!pixelsOut.Allocate(static_cast<size_t>(dstStride) * w)) return zuLog.SetResult(E_FAIL);
  for (DWORD r = 0; r < w; ++r) {
    BYTE* dst = pixelsOut.Data() + static_cast<size_t>(r) * dstStride;
    // Result row 0 comes from the last source column. A page 3 wide and 2 high gives rows of 2
    // pixels: columns 2, 1 and 0 in turn, each read from stored row 0 to row 1.
    const BYTE* srcColumn = pixelsIn.Data() + 3 * static_cast<size_t>(w - 1 - r);
    for (DWORD c = 0; c < h; ++c) std::memcpy(dst + 3 * static_cast<size_t>(c), srcColumn + static_cast<size_t>(c) * srcStride, 3);
  }
  // The fields not set below, such as the resolution, are carried over from the input.
  infoOut = infoIn;
  infoOut.biWidth = static_cast<LONG>(h);
  infoOut.biHeight = static_cast<LONG>(w);
  infoOut.biSizeImage = dstStride * w;
  return S_OK;
}

HRESULT PerformRotation(DWORD nPageKind, const std::u16string& wsPath) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::PerformRotation", u"file = %s", wsPath.c_str());
  CBmpPixels source;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  // The reader has closed its handle by the time it returns, so the file can be replaced at the
  // end.
  if (!ReadBmpFileToBuffer(nPageKind, wsPath, source, fh, ih)) return zuLog.SetResult(ZU_E_FAX_INPUT);
  const DWORD w = static_cast<DWORD>(ih.biWidth);
  const DWORD h = static_cast<DWORD>(ih.biHeight);
  const DWORD srcStride = Stride24(w);
  const DWORD dstStride = Stride24(h);
  ih.biWidth = static_cast<LONG>(h);
  ih.biHeight = static_cast<LONG>(w);
  ih.biSizeImage = dstStride * w;
  NormaliseHeaders(fh, ih);
  // Three quarter turns to the right in one pass, a result row (a source column) at a time: a second page-sized
  // buffer would double the peak memory of a landscape page.
  std::vector<BYTE> row;
  try {
    // Only the first 3 * h bytes are overwritten per row, so the padding stays zero: h = 3 uses 9
    // of 12 bytes.
    row.assign(dstStride, 0);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(E_OUTOFMEMORY);
  }
  // Written beside the page and moved over it, so that a failed write leaves the page as it was.
  const std::u16string wsTemporary = wsPath + u".rotating";
  HANDLE hFile =
      CreateFileW(wsTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // If the temporary file could not be created, the first write fails and the loop is skipped.
  bool ok = WriteExactly(hFile, &fh, sizeof fh) && WriteExactly(hFile, &ih, sizeof ih);
  for (DWORD r = 0; ok && r < w; ++r) {
    const BYTE* srcColumn = source.Data() + 3 * static_cast<size_t>(r);
    for (DWORD c = 0; c < h; ++c) {
      // Source rows are taken from the last to the first. A page 3 wide and 2 high starts with the
      // pixel of row 1, column 0, then that of row 0, column 0.
      std::memcpy(row.data() + 3 * static_cast<size_t>(c), srcColumn + static_cast<size_t>(h - 1 - c) * srcStride, 3);
    }
    ok = WriteExactly(hFile, row.data(), dstStride);
  }
  if (hFile != INVALID_HANDLE_VALUE && !CloseHandle(hFile)) ok = false;
  // The temporary file must be closed before this, as its handle was opened without sharing. Until
  // the move succeeds the page under wsPath is untouched.
  if (!ok || !MoveFileExW(wsTemporary.c_str(), wsPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(wsTemporary.c_str());
    return zuLog.SetResult(ZU_E_FAX_OUTPUT);
  }
  return S_OK;
}

}  // namespace ZuFax
