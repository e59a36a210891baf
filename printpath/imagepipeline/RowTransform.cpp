/*
 * Runs the call sequence for transforms that turn one input row into one output row. A record is
 * accepted first, Start then lets the derived class set its row sizes through Prepare, and each
 * ProcessStrip call hands one row to ConvertRow. m_phase enforces that order, and a started
 * transform cannot be configured again.
 */
#include "printpath/imagepipeline/RowTransform.h"

namespace ZuImagePipeline {

TransformStatus CRowTransform::SetInputImageInfo(const ImageInfo& info) {
  if (!Configurable() || !AcceptInput(info)) return kStatusFatal;
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CRowTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                     DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  ImageInfo output = m_kept;
  // Prepare works on a local copy, so a refusal leaves the caller's records untouched and the
  // phase still configured.
  if (!Prepare(&output)) return kStatusFatal;
  *pInputInfo = m_kept;
  *pOutputInfo = output;
  m_dwRows = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CRowTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase != Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbInRow;
  *pcbOutputStrip = m_cbOutRow;
  return kStatusDone;
}

TransformStatus CRowTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                            DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                            DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase != Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  // No row is ever held back, so the end of input needs no flushing.
  if (pbInput == nullptr) return kStatusDone;
  if (cbInput < m_cbInRow || cbOutputCapacity < m_cbOutRow || pbOutput == nullptr) return kStatusFatal;
  if (!ConvertRow(pbInput, pbOutput)) return kStatusFatal;
  // Exactly one row is consumed even if more bytes were offered. *pdwOutputPos was filled earlier
  // and so names the start of this row.
  m_dwInputPos += m_cbInRow;
  m_dwOutputPos += m_cbOutRow;
  ++m_dwRows;
  *pcbConsumed = m_cbInRow;
  *pdwNextInputPos = m_dwInputPos;
  *pcbProduced = m_cbOutRow;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
