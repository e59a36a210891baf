#include "printpath/imagepipeline/PCXEncodeTransform.h"

#include <cstring>

#include "printpath/imagepipeline/LittleEndian.h"

namespace ZuImagePipeline {

namespace {

constexpr DWORD kMaxRun = 63;
constexpr LONG kMaxCoordinate = 0xFFFF;  // window fields are 16-bit

}  // namespace

DWORD CPCXEncodeTransform::EncodeRuns(const BYTE* pb, DWORD cb, BYTE* pbOut) {
  BYTE* d = pbOut;
  DWORD i = 0;
  while (i < cb) {
    const BYTE v = pb[i];
    DWORD run = 1;
    while (run < kMaxRun && i + run < cb && pb[i + run] == v) ++run;
    if (run > 1 || v >= 0xC0) *d++ = static_cast<BYTE>(0xC0 | run);
    *d++ = v;
    i += run;
  }
  return static_cast<DWORD>(d - pbOut);
}

TransformStatus CPCXEncodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase != Phase::kNew && m_phase != Phase::kConfigured) return kStatusFatal;
  if ((info.m_lBitsPerPixel != 1 && info.m_lBitsPerPixel != 4) || info.m_lWidth < 1) return kStatusFatal;
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CPCXEncodeTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                           DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  // The header's window and line length are 16-bit: a larger page cannot be described.
  if (m_kept.m_lWidth > kMaxCoordinate + 1 || m_kept.m_lHeight > kMaxCoordinate + 1) return kStatusFatal;
  m_dwPlanes = static_cast<DWORD>(m_kept.m_lBitsPerPixel);
  m_cbPlaneLine = (static_cast<DWORD>(m_kept.m_lWidth) + 7) / 8;
  m_cbInRow = m_dwPlanes == 1 ? m_cbPlaneLine : static_cast<DWORD>(m_kept.m_lWidth);
  if (!m_planes.Allocate(m_dwPlanes * m_cbPlaneLine)) return kStatusFatal;
  *pInputInfo = m_kept;
  *pOutputInfo = m_kept;
  m_bHeaderWritten = false;
  m_dwRows = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CPCXEncodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase < Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbInRow;
  const DWORD cbRow = 2 * m_dwPlanes * m_cbPlaneLine;
  *pcbOutputStrip = cbRow > kHeaderSize ? cbRow : kHeaderSize;
  return kStatusDone;
}

void CPCXEncodeTransform::WriteHeader(BYTE* pb, LONG lHeight) const {
  std::memset(pb, 0, kHeaderSize);
  pb[0] = 0x0A;
  pb[1] = 2;
  pb[2] = 1;
  pb[3] = 1;
  WriteLE16(pb + 8, static_cast<DWORD>(m_kept.m_lWidth - 1));
  WriteLE16(pb + 10, lHeight >= 1 ? static_cast<DWORD>(lHeight - 1) : 0);
  WriteLE16(pb + 12, static_cast<DWORD>(m_kept.m_lXResolution) >> 16);
  WriteLE16(pb + 14, static_cast<DWORD>(m_kept.m_lYResolution) >> 16);
  BYTE* map = pb + 16;
  for (DWORD i = 0; i < 16; ++i, map += 3) {
    BYTE level = 0;
    if (m_dwPlanes == 1) {
      level = i == 1 ? 255 : 0;
    } else {
      level = static_cast<BYTE>(16 * i);
    }
    map[0] = map[1] = map[2] = level;
  }
  pb[65] = static_cast<BYTE>(m_dwPlanes);
  WriteLE16(pb + 66, m_cbPlaneLine);
}

TransformStatus CPCXEncodeTransform::Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                           DWORD* pdwOutputPos) {
  if (m_kept.m_lHeight >= 0 || m_phase == Phase::kHeaderRewritten) return kStatusDone;
  if (m_dwRows > static_cast<DWORD>(kMaxCoordinate) + 1) return kStatusFatal;  // the height does not fit
  if (cbOutputCapacity < kHeaderSize || pbOutput == nullptr) return kStatusFatal;
  WriteHeader(pbOutput, static_cast<LONG>(m_dwRows));
  m_phase = Phase::kHeaderRewritten;
  *pcbProduced = kHeaderSize;
  *pdwOutputPos = 0;
  return kStatusWantsInput;
}

TransformStatus CPCXEncodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                  DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                                  DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase < Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  if (!m_bHeaderWritten) {
    if (cbOutputCapacity < kHeaderSize || pbOutput == nullptr) return kStatusFatal;
    WriteHeader(pbOutput, m_kept.m_lHeight);
    m_bHeaderWritten = true;
    m_dwOutputPos = kHeaderSize;
    *pcbProduced = kHeaderSize;
    *pdwOutputPos = 0;
    return kStatusWantsInput;
  }
  if (pbInput == nullptr) return Flush(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  if (m_phase != Phase::kStarted || cbInput < m_cbInRow || pbOutput == nullptr) return kStatusFatal;

  BYTE* planes = m_planes.Data();
  if (m_dwPlanes == 1) {
    // In PCX a set bit is white.
    for (DWORD i = 0; i < m_cbPlaneLine; ++i) planes[i] = static_cast<BYTE>(~pbInput[i]);
  } else {
    std::memset(planes, 0, 4 * m_cbPlaneLine);
    for (DWORD x = 0; x < m_cbInRow; ++x) {
      const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
      for (DWORD k = 0; k < 4; ++k) {
        if (pbInput[x] & (0x10 << k)) planes[k * m_cbPlaneLine + x / 8] |= mask;
      }
    }
  }
  // The coded line may take twice its size: a smaller output area is coded aside and checked.
  const DWORD cbLine = m_dwPlanes * m_cbPlaneLine;
  if (cbOutputCapacity < 2 * cbLine) {
    CHeapBuffer coded;
    if (!coded.Allocate(2 * cbLine)) return kStatusFatal;
    const DWORD cb = EncodeRuns(planes, cbLine, coded.Data());
    if (cb > cbOutputCapacity) return kStatusFatal;
    std::memcpy(pbOutput, coded.Data(), cb);
    *pcbProduced = cb;
  } else {
    *pcbProduced = EncodeRuns(planes, cbLine, pbOutput);
  }
  if (m_dwOutputPos > 0xFFFFFFFFu - *pcbProduced) return kStatusFatal;
  m_dwInputPos += m_cbInRow;
  m_dwOutputPos += *pcbProduced;
  ++m_dwRows;
  *pcbConsumed = m_cbInRow;
  *pdwNextInputPos = m_dwInputPos;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
