/*
 * Expands a run-length coded PCX stream into pipeline rows, one row per call. Start reads the
 * fixed header, works out the row sizes and records in m_phase whether rows can follow.
 * ProcessStrip then decodes one row of all planes into m_planes and writes it out as inverted
 * packed bits or as one byte per pixel. Positions advance only on success, so a failed call leaves
 * them unchanged.
 */
#include "printpath/imagepipeline/PCXDecodeTransform.h"

#include <cstring>

#include "printpath/imagepipeline/LittleEndian.h"

namespace ZuImagePipeline {

// A byte below 0xC0 stands for itself; a higher one holds a count in its low six bits and the
// value follows, so C5 41 gives five bytes of 41. With cbLine above zero a filled line uses at
// least one coded byte, so 0 can only mean that the input ran out.
DWORD CPCXDecodeTransform::DecodeRuns(const BYTE* pb, DWORD cb, BYTE* pbLine, DWORD cbLine) {
  DWORD in = 0;
  DWORD out = 0;
  while (out < cbLine) {
    if (in >= cb) return 0;
    const BYTE b = pb[in++];
    if (b < 0xC0) {
      pbLine[out++] = b;
      continue;
    }
    if (in >= cb) return 0;
    const BYTE v = pb[in++];
    // A count of zero uses up its two bytes and writes nothing.
    DWORD n = b & 63u;
    if (n > cbLine - out) n = cbLine - out;  // a run does not carry into the next row
    std::memset(pbLine + out, v, n);
    out += n;
  }
  return in;
}

TransformStatus CPCXDecodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase != Phase::kNew) return kStatusFatal;
  m_kept = info;
  return kStatusDone;
}

TransformStatus CPCXDecodeTransform::GetHeaderSize(DWORD* pcbHeader) {
  if (pcbHeader == nullptr) return kStatusFatal;
  *pcbHeader = kHeaderSize;
  return kStatusDone;
}

TransformStatus CPCXDecodeTransform::Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                           DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kNew || pcbConsumed == nullptr || pdwNextInputPos == nullptr || pInputInfo == nullptr ||
      pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  if (pbInput == nullptr || cbInput < kHeaderSize) return kStatusFatal;
  const BYTE* h = pbInput;
  const LONG width = static_cast<LONG>(ReadLE16(h + 8)) - static_cast<LONG>(ReadLE16(h + 4)) + 1;
  const LONG height = static_cast<LONG>(ReadLE16(h + 10)) - static_cast<LONG>(ReadLE16(h + 6)) + 1;
  m_dwPlanes = h[65];
  const DWORD cbLineField = ReadLE16(h + 66);
  m_cbPlaneLine = width >= 1 ? (static_cast<DWORD>(width) + 7) / 8 : 0;

  // wrongForm only shapes the returned status, while decodable alone decides the phase: a width of
  // 1 or a wrong first byte is reported as an input error, yet its rows can still be read.
  const bool decodable = width >= 1 && cbLineField == m_cbPlaneLine && (m_dwPlanes == 1 || m_dwPlanes == 4);
  const bool wrongForm = !decodable || h[0] != 0x0A || width < 2;

  m_image = m_kept;
  m_image.m_lWidth = width;
  m_image.m_lBitsPerPixel = static_cast<LONG>(m_dwPlanes);
  m_image.m_lComponents = 1;
  // Above 32767 dpi the 16.16 value would turn negative.
  const DWORD xDpi = ReadLE16(h + 12), yDpi = ReadLE16(h + 14);
  m_image.m_lXResolution = static_cast<LONG>((xDpi > 0x7FFF ? 0x7FFF : xDpi) << 16);
  m_image.m_lYResolution = static_cast<LONG>((yDpi > 0x7FFF ? 0x7FFF : yDpi) << 16);
  // A height under 2 counts as unknown. The PCX encoder writes 0 as the last row when it has no
  // height, which arrives here as 1; ProcessStrip then decodes until the input ends.
  m_image.m_lHeight = height < 2 ? kUnknownHeight : height;
  m_cbOutRow = m_dwPlanes == 1 ? m_cbPlaneLine : static_cast<DWORD>(width > 0 ? width : 0);

  if (decodable && !m_planes.Allocate(m_dwPlanes * m_cbPlaneLine)) return kStatusFatal;
  *pcbConsumed = kHeaderSize;
  *pdwNextInputPos = kHeaderSize;
  *pInputInfo = m_kept;
  *pOutputInfo = m_image;
  m_dwRows = 0;
  m_dwInputPos = kHeaderSize;
  m_dwOutputPos = 0;
  m_phase = decodable ? Phase::kStarted : Phase::kRejected;
  return wrongForm ? (kStatusDone | kStatusWantsInput | kStatusInputError) : (kStatusDone | kStatusWantsInput);
}

TransformStatus CPCXDecodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase == Phase::kNew || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  const bool started = m_phase == Phase::kStarted;
  *pcbInputStrip = started ? 2 * m_dwPlanes * m_cbPlaneLine : 1;
  *pcbOutputStrip = started ? m_cbOutRow : 1;
  return kStatusDone;
}

TransformStatus CPCXDecodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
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
  const bool heightKnown = m_image.m_lHeight >= 0;
  const bool allDelivered = heightKnown && m_dwRows >= static_cast<DWORD>(m_image.m_lHeight);
  // A file that ends before the rows its header promises is cut short.
  if (pbInput == nullptr) return heightKnown && !allDelivered ? kStatusFatal : kStatusDone;
  if (allDelivered) {
    // Whatever follows the last row (a palette, padding) is taken and ignored.
    m_dwInputPos += cbInput;
    *pcbConsumed = cbInput;
    *pdwNextInputPos = m_dwInputPos;
    return kStatusDone;
  }
  if (cbOutputCapacity < m_cbOutRow || pbOutput == nullptr) return kStatusFatal;
  BYTE* planes = m_planes.Data();
  // All planes are decoded in one call because a run may pass from one plane into the next within
  // a row.
  const DWORD cbUsed = DecodeRuns(pbInput, cbInput, planes, m_dwPlanes * m_cbPlaneLine);
  if (cbUsed == 0) return kStatusFatal;

  if (m_dwPlanes == 1) {
    for (DWORD i = 0; i < m_cbPlaneLine; ++i) pbOutput[i] = static_cast<BYTE>(~planes[i]);
    // Writers pad the line differently; past the width the pipeline's rows are white.
    const DWORD tail = static_cast<DWORD>(m_image.m_lWidth) & 7;
    // Width 20 leaves a tail of 4; the low byte of 0xFF00 >> 4 is 0xF0, so the last four bits are
    // cleared.
    if (tail != 0) pbOutput[m_cbPlaneLine - 1] &= static_cast<BYTE>(0xFF00 >> tail);
  } else {
    const DWORD line = m_cbPlaneLine;
    for (DWORD x = 0; x < m_cbOutRow; ++x) {
      const DWORD byte = x / 8;
      const int shift = 7 - static_cast<int>(x & 7);
      // Plane 0 supplies the lowest bit. Bits set in planes 0 and 2 alone give 5, stored as 0x50,
      // the high half of the byte being where the encoder looks for the level.
      const DWORD v = ((planes[byte] >> shift) & 1) | (((planes[line + byte] >> shift) & 1) << 1) |
                      (((planes[2 * line + byte] >> shift) & 1) << 2) |
                      (((planes[3 * line + byte] >> shift) & 1) << 3);
      pbOutput[x] = static_cast<BYTE>(v << 4);
    }
  }
  m_dwInputPos += cbUsed;
  m_dwOutputPos += m_cbOutRow;
  ++m_dwRows;
  *pcbConsumed = cbUsed;
  *pdwNextInputPos = m_dwInputPos;
  *pcbProduced = m_cbOutRow;
  return kStatusRow;
}

}  // namespace ZuImagePipeline
