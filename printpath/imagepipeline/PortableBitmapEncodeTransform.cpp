#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"

#include <cstdio>
#include <cstring>

namespace ZuImagePipeline {

namespace {

// Room for any 32-bit height, so that the header written again at the end has the length of the first.
constexpr int kHeightField = 11;

}  // namespace

TransformStatus CPortableBitmapEncodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase != Phase::kNew && m_phase != Phase::kConfigured) return kStatusFatal;
  if (info.m_lWidth < 1 || info.m_lBitsPerPixel < 1) return kStatusFatal;
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

DWORD CPortableBitmapEncodeTransform::FormatHeader(LONG lHeight) {
  int n = 0;
  if (m_kept.m_lHeight >= 0) {
    n = std::snprintf(m_szHeader, sizeof m_szHeader, "P4\n%d\n%d\n", m_kept.m_lWidth, lHeight);
  } else {
    // Unknown at the start: the height is right-aligned in a fixed field (leading blanks separate tokens too).
    n = std::snprintf(m_szHeader, sizeof m_szHeader, "P4\n%d\n%*d\n", m_kept.m_lWidth, kHeightField, lHeight);
  }
  return n > 0 ? static_cast<DWORD>(n) : 0;
}

TransformStatus CPortableBitmapEncodeTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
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
  m_cbHeader = FormatHeader(m_kept.m_lHeight);
  *pInputInfo = m_kept;
  *pOutputInfo = m_kept;
  m_bHeaderWritten = false;
  m_dwRows = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CPortableBitmapEncodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase < Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbRow;
  *pcbOutputStrip = m_cbRow > kHeaderCapacity ? m_cbRow : kHeaderCapacity;
  return kStatusDone;
}

TransformStatus CPortableBitmapEncodeTransform::Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                                      DWORD* pdwOutputPos) {
  if (m_kept.m_lHeight >= 0 || m_phase == Phase::kHeaderRewritten) return kStatusDone;
  if (m_dwRows > 0x7FFFFFFFu) return kStatusFatal;
  const DWORD cb = FormatHeader(static_cast<LONG>(m_dwRows));
  if (cb != m_cbHeader || cbOutputCapacity < cb || pbOutput == nullptr) return kStatusFatal;
  std::memcpy(pbOutput, m_szHeader, cb);
  m_phase = Phase::kHeaderRewritten;
  *pcbProduced = cb;
  *pdwOutputPos = 0;
  return kStatusWantsInput;
}

TransformStatus CPortableBitmapEncodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                             DWORD* pdwNextInputPos, DWORD cbOutputCapacity,
                                                             BYTE* pbOutput, DWORD* pcbProduced,
                                                             DWORD* pdwOutputPos) {
  if (m_phase < Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  if (!m_bHeaderWritten) {
    if (cbOutputCapacity < m_cbHeader || pbOutput == nullptr) return kStatusFatal;
    std::memcpy(pbOutput, m_szHeader, m_cbHeader);
    m_bHeaderWritten = true;
    m_dwOutputPos = m_cbHeader;
    *pcbProduced = m_cbHeader;
    *pdwOutputPos = 0;
    return kStatusWantsInput;
  }
  if (pbInput == nullptr) return Flush(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  if (m_phase != Phase::kStarted || cbInput < m_cbRow || cbOutputCapacity < m_cbRow || pbOutput == nullptr) {
    return kStatusFatal;
  }
  if (m_dwOutputPos > 0xFFFFFFFFu - m_cbRow) return kStatusFatal;
  std::memcpy(pbOutput, pbInput, m_cbRow);
  m_dwInputPos += m_cbRow;
  m_dwOutputPos += m_cbRow;
  ++m_dwRows;
  *pcbConsumed = m_cbRow;
  *pdwNextInputPos = m_dwInputPos;
  *pcbProduced = m_cbRow;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
