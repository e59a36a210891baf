/*
 * Turns an uncompressed bitmap file into pixel rows. Start reads the header once, lays the
 * bitmap's size, depth and resolution over the kept image info and sets the positions and the
 * phase. GetBufferSizes then gives the padded input row and the bare output row, and each
 * ProcessStrip call converts one row and moves both positions on. Image info has to be set before
 * Start, and rows are given only in the started phase.
 */
#include "printpath/imagepipeline/BitmapDecodeTransform.h"

#include <cstdint>
#include <cmath>
#include <cstring>

#include "platform/base/BmpHeader.h"
#include "printpath/imagepipeline/PixelRows.h"

namespace ZuImagePipeline {

namespace {

bool IsSupportedDepth(DWORD bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24; }

}  // namespace

LONG CBitmapDecodeTransform::ResolutionFromPixelsPerMetre(LONG lPixelsPerMetre) {
  // The factor is 65536 / 39.37, the inches in a metre. 11811 pixels per metre give 19660800,
  // which is 300 in 16.16. The limits below come before the cast because converting an
  // out-of-range double is undefined.
  const double v = std::trunc(lPixelsPerMetre * 1664.6177292354587 + 0.5);
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<LONG>(v);
}

TransformStatus CBitmapDecodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase != Phase::kNew) return kStatusFatal;
  m_kept = info;
  return kStatusDone;
}

TransformStatus CBitmapDecodeTransform::GetHeaderSize(DWORD* pcbHeader) {
  // An upper bound that needs no look at the file: 54 bytes plus 256 colours of 4 bytes, 1078 in
  // all.
  if (pcbHeader == nullptr) return kStatusFatal;
  *pcbHeader = kLargestHeaderSize;
  return kStatusDone;
}

TransformStatus CBitmapDecodeTransform::Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                              DWORD* pdwNextInputPos, ImageInfo* pInputInfo,
                                              ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kNew || pcbConsumed == nullptr || pdwNextInputPos == nullptr || pInputInfo == nullptr ||
      pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  if (pbInput == nullptr || cbInput < kFixedHeaderSize) return kStatusFatal;
  zu::BmpHeader bmp;
  zu::ReadBmpHeader(pbInput, cbInput, &bmp);
  const DWORD bpp = bmp.bitsPerPixel;

  const bool depthOk = IsSupportedDepth(bpp);
  // One bit has 2 colours, eight bits 256 and 24 bits none, so the pixels of an 8-bit file start
  // at 1078 by default.
  m_dwColours = (depthOk && bpp != 24) ? (1u << bpp) : 0;
  DWORD dwDataStart = kFixedHeaderSize + 4 * m_dwColours;
  // Writers with a shorter colour table or a larger information header say where their pixels start.
  const bool offsetUsable = bmp.infoSize >= kInfoHeaderSize && bmp.infoSize <= 0x10000 &&
                            bmp.dataOffset >= kFileHeaderSize + bmp.infoSize;
  // A usable offset may lie beyond this input. Then all of the input counts as consumed and the
  // next position sends the caller on to the pixels. Without such an offset the whole colour table
  // must already be here.
  if (offsetUsable) dwDataStart = bmp.dataOffset;
  if (!offsetUsable && cbInput < dwDataStart) return kStatusFatal;

  // INT32_MIN is refused because its negation does not fit. RowBytes stands last, so it sees only
  // a positive width and a known depth.
  const bool decodable = depthOk && bmp.width >= 1 && bmp.height != INT32_MIN && bmp.infoSize >= kInfoHeaderSize &&
                         bmp.compression == 0 && RowBytes(bmp.width, static_cast<LONG>(bpp), &m_cbRow);
  // A missing signature is reported as an input error, yet the phase still becomes kStarted if the
  // rest can be decoded.
  const bool wrongForm = !decodable || !bmp.signature;

  m_image = m_kept;
  m_image.m_lWidth = bmp.width;
  m_image.m_lBitsPerPixel = static_cast<LONG>(bpp);
  m_image.m_lComponents = bpp == 24 ? 3 : 1;
  m_image.m_lXResolution = ResolutionFromPixelsPerMetre(bmp.xPixelsPerMetre);
  m_image.m_lYResolution = ResolutionFromPixelsPerMetre(bmp.yPixelsPerMetre);
  // A negative height marks a top-down file. Only its size is kept, so -100 gives 100 rows, still
  // in file order.
  m_image.m_lHeight = bmp.height == INT32_MIN ? 0 : (bmp.height < 0 ? -bmp.height : bmp.height);
  // Stored rows are rounded up to 4 bytes: 10 pixels of 24 bits take 30 bytes and are stored in
  // 32.
  m_cbStoredRow = decodable ? ((m_cbRow + 3) & ~3u) : 0;

  *pcbConsumed = dwDataStart < cbInput ? dwDataStart : cbInput;
  *pdwNextInputPos = dwDataStart;
  *pInputInfo = m_kept;
  *pOutputInfo = m_image;
  m_dwRows = 0;
  m_dwInputPos = dwDataStart;
  m_dwOutputPos = 0;
  m_phase = decodable ? Phase::kStarted : Phase::kRejected;
  return wrongForm ? (kStatusReady | kStatusInputError) : kStatusReady;
}

TransformStatus CBitmapDecodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase == Phase::kNew || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  // A rejected file gets token sizes; its rows are refused.
  *pcbInputStrip = m_phase == Phase::kStarted ? m_cbStoredRow : 1;
  *pcbOutputStrip = m_phase == Phase::kStarted ? m_cbRow : 1;
  return kStatusDone;
}

TransformStatus CBitmapDecodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                     DWORD* pdwNextInputPos, DWORD cbOutputCapacity,
                                                     BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase != Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  const DWORD dwHeight = static_cast<DWORD>(m_image.m_lHeight);
  // Past the last row anything left in the file is not pixel data; a file that ends before it is cut short.
  if (pbInput == nullptr) return m_dwRows < dwHeight ? kStatusFatal : kStatusDone;
  if (m_dwRows >= dwHeight) return kStatusDone;
  // A row is taken whole, with its padding, or not at all.
  if (cbInput < m_cbStoredRow || cbOutputCapacity < m_cbRow || pbOutput == nullptr) return kStatusFatal;

  if (m_image.m_lBitsPerPixel == 24) {
    SwapFirstAndThird(pbInput, pbOutput, static_cast<size_t>(m_image.m_lWidth));
  } else {
    std::memcpy(pbOutput, pbInput, m_cbRow);
  }
  // The input moves by the padded row and the output by the bare one. The output position was
  // handed out before this step, so it names the start of the row just written.
  m_dwInputPos += m_cbStoredRow;
  m_dwOutputPos += m_cbRow;
  ++m_dwRows;
  *pcbConsumed = m_cbStoredRow;
  *pdwNextInputPos = m_dwInputPos;
  *pcbProduced = m_cbRow;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
