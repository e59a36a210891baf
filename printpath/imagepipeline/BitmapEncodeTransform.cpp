#include "printpath/imagepipeline/BitmapEncodeTransform.h"

#include <cmath>
#include <cstring>

#include "printpath/imagepipeline/LittleEndian.h"

namespace ZuImagePipeline {

LONG CBitmapEncodeTransform::PixelsPerMetreFromResolution(LONG lResolution) {
  return static_cast<LONG>(std::trunc(lResolution * 0.000600738525390625 + 0.5));
}

TransformStatus CBitmapEncodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase != Phase::kNew && m_phase != Phase::kConfigured) return kStatusFatal;
  if (info.m_lWidth < 1 || info.m_lBitsPerPixel < 1) return kStatusFatal;
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CBitmapEncodeTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || (m_phase != Phase::kNew && m_phase != Phase::kConfigured)) return kStatusFatal;
  m_bTopDown = paqwParameters[0] != 0;
  return kStatusDone;
}

TransformStatus CBitmapEncodeTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                              DWORD* pdwNextInputPos, ImageInfo* pInputInfo,
                                              ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  const LONG bpp = m_kept.m_lBitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return kStatusFatal;
  if (!RowBytes(m_kept.m_lWidth, bpp, &m_cbRow)) return kStatusFatal;
  m_cbStoredRow = (m_cbRow + 3) & ~3u;
  m_dwColours = bpp == 24 ? 0 : (1u << bpp);
  m_cbHeader = 54 + 4 * m_dwColours;
  // The file-size field must hold every row of a known height.
  DWORD cbPixels = 0;
  if (m_kept.m_lHeight > 0 && (!MultiplyFits(m_cbStoredRow, static_cast<DWORD>(m_kept.m_lHeight), &cbPixels) ||
                               cbPixels > 0xFFFFFFFFu - m_cbHeader)) {
    return kStatusFatal;
  }
  *pInputInfo = m_kept;
  *pOutputInfo = m_kept;
  m_bHeaderWritten = false;
  m_dwRows = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CBitmapEncodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase < Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbRow;
  *pcbOutputStrip = m_cbStoredRow > m_cbHeader ? m_cbStoredRow : m_cbHeader;
  return kStatusDone;
}

void CBitmapEncodeTransform::WriteHeader(BYTE* pb, LONG lHeight) const {
  const DWORD dwRows = lHeight > 0 ? static_cast<DWORD>(lHeight) : 0;
  const DWORD cbImage = m_cbStoredRow * dwRows;  // checked at Start, or counted rows that were written
  std::memset(pb, 0, m_cbHeader);
  WriteLE16(pb + 0, 0x4D42);
  WriteLE32(pb + 2, cbImage + m_cbHeader);
  WriteLE32(pb + 10, m_cbHeader);
  WriteLE32(pb + 14, 40);
  WriteLE32(pb + 18, static_cast<DWORD>(m_kept.m_lWidth));
  WriteLE32(pb + 22, static_cast<DWORD>(m_bTopDown ? -lHeight : lHeight));
  WriteLE16(pb + 26, 1);
  WriteLE16(pb + 28, static_cast<DWORD>(m_kept.m_lBitsPerPixel));
  WriteLE32(pb + 34, cbImage);
  WriteLE32(pb + 38, static_cast<DWORD>(PixelsPerMetreFromResolution(m_kept.m_lXResolution)));
  WriteLE32(pb + 42, static_cast<DWORD>(PixelsPerMetreFromResolution(m_kept.m_lYResolution)));
  BYTE* entry = pb + 54;
  for (DWORD i = 0; i < m_dwColours; ++i, entry += 4) {
    // One bit: 0 is white and 1 black, as the pipeline's bilevel rows mean them.
    const BYTE level = m_dwColours == 2 ? (i == 0 ? 255 : 0) : static_cast<BYTE>(i * 255 / (m_dwColours - 1));
    entry[0] = entry[1] = entry[2] = level;
  }
}

TransformStatus CBitmapEncodeTransform::Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                              DWORD* pdwOutputPos) {
  if (m_kept.m_lHeight >= 0 || m_phase == Phase::kHeaderRewritten) return kStatusDone;
  if (cbOutputCapacity < m_cbHeader || pbOutput == nullptr || m_dwRows > 0x7FFFFFFFu) return kStatusFatal;
  WriteHeader(pbOutput, static_cast<LONG>(m_dwRows));
  m_phase = Phase::kHeaderRewritten;
  *pcbProduced = m_cbHeader;
  *pdwOutputPos = 0;
  return kStatusWantsInput;
}

TransformStatus CBitmapEncodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                     DWORD* pdwNextInputPos, DWORD cbOutputCapacity,
                                                     BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase < Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  if (!m_bHeaderWritten) {
    // Also when the image has no row at all: the file is never left without its header.
    if (cbOutputCapacity < m_cbHeader || pbOutput == nullptr) return kStatusFatal;
    WriteHeader(pbOutput, m_kept.m_lHeight);
    m_bHeaderWritten = true;
    m_dwOutputPos = m_cbHeader;
    *pcbProduced = m_cbHeader;
    *pdwOutputPos = 0;
    return kStatusWantsInput;
  }
  if (pbInput == nullptr) return Flush(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  if (m_phase != Phase::kStarted) return kStatusFatal;
  if (cbInput < m_cbRow || cbOutputCapacity < m_cbStoredRow || pbOutput == nullptr) return kStatusFatal;
  if (m_dwOutputPos > 0xFFFFFFFFu - m_cbStoredRow) return kStatusFatal;  // beyond a 32-bit file

  if (m_kept.m_lBitsPerPixel == 24) {
    const BYTE* s = pbInput;
    BYTE* d = pbOutput;
    for (LONG x = 0; x < m_kept.m_lWidth; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  } else {
    std::memcpy(pbOutput, pbInput, m_cbRow);
  }
  std::memset(pbOutput + m_cbRow, 0, m_cbStoredRow - m_cbRow);
  m_dwInputPos += m_cbRow;
  m_dwOutputPos += m_cbStoredRow;
  ++m_dwRows;
  *pcbConsumed = m_cbRow;
  *pdwNextInputPos = m_dwInputPos;
  *pcbProduced = m_cbStoredRow;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
