/*
 * Drives the writing of an image file one call at a time: configure, start, then strip calls until
 * the input ends. The first strip call puts out the header and takes no input, later ones code one
 * row each, and a call without input closes the file. With a negative height the rows are counted
 * on the way, and the closing call writes the header again at offset 0 with that count. The
 * derived format supplies sizes, header bytes and row coding through its overrides.
 */
#include "printpath/imagepipeline/FileEncodeTransform.h"

namespace ZuImagePipeline {

TransformStatus CFileEncodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (!Configurable() || !AcceptInput(info)) return kStatusFatal;
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CFileEncodeTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                            DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  // A refusal leaves the phase at kConfigured, so Start may be tried again.
  if (!Prepare()) return kStatusFatal;
  *pInputInfo = m_kept;
  *pOutputInfo = m_kept;
  m_bHeaderWritten = false;
  m_dwRows = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CFileEncodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  // Relies on the order of the Phase values: kStarted and kHeaderRewritten both pass.
  if (m_phase < Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbInRow;
  *pcbOutputStrip = m_cbOutputStripSize;
  return kStatusDone;
}

TransformStatus CFileEncodeTransform::Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                            DWORD* pdwOutputPos) {
  // A height known from the start needs no second header, and once it is rewritten further closing
  // calls end here too.
  if (m_kept.m_lHeight >= 0 || m_phase == Phase::kHeaderRewritten) return kStatusDone;
  if (!HeightFits(m_dwRows) || cbOutputCapacity < m_cbHeader || pbOutput == nullptr) return kStatusFatal;
  if (!WriteHeader(pbOutput, static_cast<LONG>(m_dwRows))) return kStatusFatal;
  // From here on ProcessStrip refuses rows, because it takes them in kStarted alone.
  m_phase = Phase::kHeaderRewritten;
  *pcbProduced = m_cbHeader;
  *pdwOutputPos = 0;
  return kStatusWantsInput;
}

TransformStatus CFileEncodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                   DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                                   DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase < Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr || pcbProduced == nullptr ||
      pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  if (!m_bHeaderWritten) {
    // Also when the image has no row at all: the file is never left without its header.
    if (cbOutputCapacity < m_cbHeader || pbOutput == nullptr) return kStatusFatal;
    if (!WriteHeader(pbOutput, m_kept.m_lHeight)) return kStatusFatal;
    m_bHeaderWritten = true;
    m_dwOutputPos = m_cbHeader;
    *pcbProduced = m_cbHeader;
    *pdwOutputPos = 0;
    // Nothing was consumed, so a row passed with this call has to be passed again.
    return kStatusWantsInput;
  }
  if (pbInput == nullptr) return Flush(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  if (m_phase != Phase::kStarted || cbInput < m_cbInRow || pbOutput == nullptr) return kStatusFatal;
  DWORD cbCoded = 0;
  if (!EncodeRow(pbInput, cbOutputCapacity, pbOutput, &cbCoded)) return kStatusFatal;
  // Compared by subtraction because the sum itself would wrap: at position 0xFFFFFFF0, 15 more
  // bytes pass and 16 fail. The counters are still unchanged here.
  if (m_dwOutputPos > 0xFFFFFFFFu - cbCoded) return kStatusFatal;  // beyond a 32-bit file
  m_dwInputPos += m_cbInRow;
  m_dwOutputPos += cbCoded;
  ++m_dwRows;
  *pcbConsumed = m_cbInRow;
  *pdwNextInputPos = m_dwInputPos;
  *pcbProduced = cbCoded;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
