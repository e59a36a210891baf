#include "printpath/imagepipeline/FaxEncodeTransform.h"

#include <algorithm>
#include <cstring>

#include "printpath/imagepipeline/FaxCodeTables.h"

namespace ZuImagePipeline {

namespace {

constexpr DWORD kRtcEols = 6;
constexpr DWORD kEofbEols = 2;
// The longest end of page: six EOLs with tag bits (78 bits), or EOFB behind up to 7 pending bits.
constexpr DWORD kEndOfPageBytes = 10;
// Around a row's codes: EOL and padding to the byte (MH), a tag bit more (MR), or the up to 7 bits an MMR row
// finds left by the previous one.
DWORD LineOverheadBits(BYTE bCoding) {
  return bCoding == kFaxCodingMMR ? 7 : bCoding == kFaxCodingMR ? 20 : 19;
}

}  // namespace

TransformStatus CFaxEncodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase == Phase::kStarted || m_phase == Phase::kEnded) return kStatusFatal;
  if (info.m_lWidth < 1 || static_cast<DWORD>(info.m_lWidth) > CFaxRowCoder::kMaxWidth || info.m_lBitsPerPixel != 1) {
    return kStatusFatal;
  }
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CFaxEncodeTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || m_phase == Phase::kStarted || m_phase == Phase::kEnded) return kStatusFatal;
  m_bCoding = static_cast<BYTE>(paqwParameters[0]);
  m_dwUnused = static_cast<DWORD>(paqwParameters[1]);
  m_wMinLineBits = static_cast<WORD>(paqwParameters[2]);
  return kStatusDone;
}

bool CFaxEncodeTransform::SizeBuffers() {
  m_dwWidth = static_cast<DWORD>(m_kept.m_lWidth);
  m_cbInRow = (m_dwWidth + 7) / 8;
  // Four and a half bytes per input byte for MH, six for MR and MMR, unless the proven worst case is larger:
  // two-dimensional rows can exceed six bits a pixel (an alternating row under a reference of three-pixel runs
  // takes 6.3), which would overrun the output of wide rows.
  const ULONGLONG factor = TwoDimensional() ? 24 : 18;
  const ULONGLONG nominal = factor * m_cbInRow / 4 + 4;
  const ULONGLONG rowBits =
      TwoDimensional() ? CFaxRowCoder::Worst2DBits(m_dwWidth) : CFaxRowCoder::Worst1DBits(m_dwWidth);
  const ULONGLONG worst = (rowBits + LineOverheadBits(m_bCoding) + 7) / 8;
  const ULONGLONG minimum = (static_cast<ULONGLONG>(m_wMinLineBits) + 7) / 8;
  const ULONGLONG strip = std::max({nominal, worst, minimum, static_cast<ULONGLONG>(kEndOfPageBytes)});
  if (strip > 0xFFFFFFFFull) return false;
  m_cbOutStrip = static_cast<DWORD>(strip);
  return m_coder.Init(m_dwWidth) && m_scratch.Allocate(m_cbOutStrip + CFaxBitWriter::kSlackBytes);
}

TransformStatus CFaxEncodeTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                           DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  if (!SizeBuffers()) return kStatusFatal;
  m_dwK = m_kept.m_lYResolution < kKThreshold ? 2 : 4;
  m_writer.Clear();
  m_dwRows = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  *pInputInfo = m_kept;
  *pOutputInfo = m_kept;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CFaxEncodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase != Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbInRow;
  *pcbOutputStrip = m_cbOutStrip;
  return kStatusDone;
}

void CFaxEncodeTransform::EndLine(BYTE* pbLineStart) {
  m_writer.Align();
  m_writer.FlushBytes();
  const size_t cbLine = static_cast<size_t>(m_writer.Output() - pbLineStart);
  const size_t cbMinimum = (static_cast<size_t>(m_wMinLineBits) + 7) / 8;
  if (cbLine < cbMinimum) {
    std::memset(m_writer.Output(), 0, cbMinimum - cbLine);
    m_writer.SetOutput(m_writer.Output() + (cbMinimum - cbLine));
  }
}

void CFaxEncodeTransform::CodeRow(const BYTE* pbRow) {
  m_coder.Scan(pbRow);
  BYTE* const pbLineStart = m_writer.Output();
  switch (m_bCoding) {
    case kFaxCodingMH:
      m_writer.Put(kFaxEol.wBits, kFaxEol.cBits);
      m_coder.Code1D(m_writer);
      EndLine(pbLineStart);
      break;
    case kFaxCodingMR:
      if (m_dwRows % m_dwK != 0) {
        m_writer.Put(kFaxEol.wBits << 1, kFaxEol.cBits + 1);
        m_coder.Code2D(m_writer);
      } else {
        m_writer.Put((kFaxEol.wBits << 1) | 1, kFaxEol.cBits + 1);
        m_coder.Code1D(m_writer);
      }
      EndLine(pbLineStart);
      break;
    case kFaxCodingMMR:
      m_coder.Code2D(m_writer);
      m_writer.FlushBytes();
      break;
  }
  m_coder.Advance();
}

void CFaxEncodeTransform::EndPage() {
  switch (m_bCoding) {
    case kFaxCodingMH:
      for (DWORD i = 0; i < kRtcEols; ++i) m_writer.Put(kFaxEol.wBits, kFaxEol.cBits);
      break;
    case kFaxCodingMR:
      for (DWORD i = 0; i < kRtcEols; ++i) m_writer.Put((kFaxEol.wBits << 1) | 1, kFaxEol.cBits + 1);
      break;
    case kFaxCodingMMR:
      for (DWORD i = 0; i < kEofbEols; ++i) m_writer.Put(kFaxEol.wBits, kFaxEol.cBits);
      break;
  }
  m_writer.Align();
  m_writer.FlushBytes();
}

TransformStatus CFaxEncodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                  DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                                  DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (pcbConsumed == nullptr || pdwNextInputPos == nullptr || pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  const bool endOfPage = pbInput == nullptr || cbInput == 0;
  if (m_phase == Phase::kEnded && endOfPage) return kStatusDone;  // the page is already closed
  if (m_phase != Phase::kStarted) return kStatusFatal;
  // A row is checked against its worst case before any bit is written, so a row is coded whole or not at all.
  const DWORD cbNeeded = endOfPage ? kEndOfPageBytes : m_cbOutStrip;
  if (pbOutput == nullptr || cbOutputCapacity < cbNeeded) return kStatusFatal;
  if (!endOfPage && cbInput < m_cbInRow) return kStatusFatal;

  // The bit writer stores whole words past its last byte: a strip without that room behind the worst case is
  // coded aside and copied.
  const bool direct = cbOutputCapacity - cbNeeded >= CFaxBitWriter::kSlackBytes;
  BYTE* const pbCoded = direct ? pbOutput : m_scratch.Data();
  m_writer.SetOutput(pbCoded);
  if (endOfPage) {
    if (Codes()) EndPage();
  } else if (Codes()) {
    CodeRow(pbInput);
  }
  const DWORD cbProduced = static_cast<DWORD>(m_writer.Output() - pbCoded);
  m_writer.SetOutput(nullptr);
  if (!direct && cbProduced != 0) std::memcpy(pbOutput, pbCoded, cbProduced);
  *pcbProduced = cbProduced;
  m_dwOutputPos += cbProduced;
  if (endOfPage) {
    m_phase = Phase::kEnded;
    return kStatusDone;
  }
  m_dwInputPos += m_cbInRow;
  ++m_dwRows;
  *pcbConsumed = m_cbInRow;
  *pdwNextInputPos = m_dwInputPos;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
