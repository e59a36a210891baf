/*
 * Decodes a JPEG stream in caller-supplied strips and hands back at most one row, or one packed
 * group of rows, per call. Start parses the markers into tables and a frame layout, allocates line
 * buffers for a single MCU row and prepares a block list that every MCU reuses. ProcessStrip then
 * either gives a pending row or has Decode fill the next MCU row, after which McuRowComplete sets
 * how many rows may be given. Parameters and image info must be set before Start, and ProcessStrip
 * works only after it. Input and output positions, the phase and the end-of-image flag live in
 * members, so a call can stop between any two MCUs and the next one carries on.
 */
#include "printpath/imagepipeline/JPEGDecodeTransform.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"

namespace ZuImagePipeline {

namespace {

constexpr char kClass[] = "ZuImagePipeline::CJPEGDecodeTransform::";

// Reads a big-endian 16-bit value; the caller must have checked that two bytes are there.
DWORD BE16(const BYTE* p) { return (static_cast<DWORD>(p[0]) << 8) | p[1]; }

bool IsUnsupportedFrame(BYTE code) {
  // DHT (0xC4) lies inside the range of frame codes, so it has to be excepted or Huffman tables
  // would be passed over as unsupported frames.
  return (code >= 0xC2 && code <= 0xCF && code != JpegMarker::kDHT) || code == JpegMarker::kDHP ||
         code == JpegMarker::kEXP;  // other processes, arithmetic conditioning (DAC is 0xCC), hierarchical
}

bool IsSkippable(BYTE code) { return (code >= JpegMarker::kAPP0 && code <= JpegMarker::kAPP15) || code >= 0xF0; }

// Markers that carry a length-prefixed segment.
bool HasSegment(BYTE code) {
  return code == JpegMarker::kSOF0 || code == JpegMarker::kSOF1 || code == JpegMarker::kDHT ||
         code == JpegMarker::kDQT || code == JpegMarker::kDRI || code == JpegMarker::kDNL ||
         code == JpegMarker::kSOS || IsUnsupportedFrame(code) || IsSkippable(code);
}

// Scales a base quantizer by a factor in fiftieths, rounding to nearest: base 16 with factor 25
// gives (400 + 25) / 50 = 8, and factor 50 leaves it at 16. The clamp keeps the result in the 1 to
// 255 that an 8-bit table can hold.
BYTE CompactQuant(BYTE bBase, DWORD dwFactor) {
  return static_cast<BYTE>(std::clamp<DWORD>((bBase * dwFactor + 25) / 50, 1, 255));
}

}  // namespace

// The text is built on the stack and cut to 160 bytes, so a callback that wants to keep it must
// copy it before returning.
void CJPEGDecodeTransform::Trace(const char* pszFunction, const char* pszWhat, LONG lValue) const {
  if (m_pfnTrace == nullptr) return;
  char text[160];
  std::snprintf(text, sizeof(text), "%s%s %s %ld", kClass, pszFunction, pszWhat, static_cast<long>(lValue));
  m_pfnTrace(kTraceLevel, text, m_pvTraceContext);
}

// Accepted only before Start, which copies this info into m_image and then overwrites what the
// header defines. Fields the header does not mention keep the caller's values.
TransformStatus CJPEGDecodeTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase != Phase::kNew) return kStatusFatal;
  m_kept = info;
  return kStatusDone;
}

// Reads three slots, so the array must hold at least that many. Only the low 32 bits of each
// decide whether the option is on.
TransformStatus CJPEGDecodeTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || m_phase != Phase::kNew) return kStatusFatal;
  m_bInterleavedOutput = static_cast<DWORD>(paqwParameters[kSlotInterleavedOutput]) != 0;
  m_bAlternativeAc = static_cast<DWORD>(paqwParameters[kSlotAlternativeAcTable]) != 0;
  m_bRgbOutput = static_cast<DWORD>(paqwParameters[kSlotRgbOutput]) != 0;
  return kStatusDone;
}

// ParseHeader works on one contiguous buffer and cannot resume, so everything up to the scan has
// to be in the bytes given to Start.
TransformStatus CJPEGDecodeTransform::GetHeaderSize(DWORD* pcbHeader) {
  if (pcbHeader == nullptr) return kStatusFatal;
  *pcbHeader = kHeaderSize;
  return kStatusDone;
}

// ---- header ----

void CJPEGDecodeTransform::mar_parse_sof(const BYTE* p, DWORD cb) {
  // The fixed part is six bytes: precision, height (2), width (2) and component count. Each
  // component adds three, so a three-component frame must be exactly 15 bytes.
  if (cb < 6) return;
  const int n = p[5];
  if (n < 1 || n > kJpegMaxComponents || cb != 6 + 3 * static_cast<DWORD>(n) || p[0] != 8) return;
  const DWORD height = BE16(p + 1), width = BE16(p + 3);
  // The layout and selectors are built in locals and stored only when all checks pass, so a
  // rejected frame segment leaves an earlier accepted one untouched.
  JpegFrameLayout layout;
  layout.cComponents = n;
  int quant[kJpegMaxComponents] = {};
  for (int c = 0; c < n; ++c) {
    // The sampling byte holds the horizontal factor in its high nibble and the vertical in its low
    // one: 0x21 means 2 across and 1 down.
    layout.aH[c] = p[7 + 3 * c] >> 4;
    layout.aV[c] = p[7 + 3 * c] & 15;
    quant[c] = p[8 + 3 * c];
    if (quant[c] > 3) return;
  }
  if (!layout.Finish(static_cast<LONG>(width))) return;
  m_layout = layout;
  std::copy(quant, quant + kJpegMaxComponents, m_aiQuantSelector);
  m_bFrame = true;
  m_image.m_lWidth = static_cast<LONG>(width);
  m_image.m_lComponents = n;
  m_image.m_lBitsPerPixel = 8 * n;
  // With m_lDNL set to 1 the height in the frame is not believed. The image then counts as
  // unbounded until a DNL marker or the end of the image settles it.
  if (m_kept.m_lDNL == 1) {
    Trace("mar_parse_sof", "Should be ignoring SOF height", static_cast<LONG>(height));
    m_image.m_lHeight = kUnknownHeight;
  } else {
    m_image.m_lHeight = height == 0 ? kUnknownHeight : static_cast<LONG>(height);
  }
}

// Handles a DNL segment met before the scan; one that follows an MCU row goes through
// checkForDNLMarker instead. A height of zero is ignored.
void CJPEGDecodeTransform::mar_parse_dnl(const BYTE* p, DWORD cb) {
  if (cb != 2 || BE16(p) == 0) return;
  m_image.m_lHeight = static_cast<LONG>(BE16(p));
  Trace("mar_parse_dnl", "Should be using DNL height", m_image.m_lHeight);
}

void CJPEGDecodeTransform::ParseDht(const BYTE* p, DWORD cb) {
  const BYTE* end = p + cb;
  // One segment may carry several tables, each made of a class and id byte, 16 code counts and
  // then the symbols. The symbol total is checked against the bytes left before the table is
  // built.
  while (end - p >= 17) {
    const int cls = p[0] >> 4, id = p[0] & 15;
    if (id > 3) return;
    int total = 0;
    for (int i = 0; i < 16; ++i) total += p[1 + i];
    if (total > 256 || end - (p + 17) < total) return;
    JpegHuffmanDecodeTable& table = cls == 0 ? m_aDc[id] : m_aAc[id];
    table.Build(p + 1, p + 17, total, cls != 0);  // a table that overflows its code space stays as it was
    p += 17 + total;
  }
}

void CJPEGDecodeTransform::ParseDqt(const BYTE* p, DWORD cb) {
  // Only whole segments of 8-bit tables count.
  if (cb == 0 || cb % 65 != 0) return;
  // All ids are checked before any table is written, so a bad segment changes nothing. The high
  // nibble is the precision, so a 16-bit table such as 0x10 also fails this test.
  for (DWORD at = 0; at < cb; at += 65) {
    if (p[at] > 3) return;
  }
  for (DWORD at = 0; at < cb; at += 65) {
    JpegDequantMultipliers(p + at + 1, m_aiMultipliers[p[at]]);
    m_abQuantDefined[p[at]] = true;
  }
}

// Takes the resolution only from a JFIF segment without a thumbnail whose unit is dots per inch;
// the name is compared without regard to case. Otherwise the resolution stays as it was.
void CJPEGDecodeTransform::ParseApp0(const BYTE* p, DWORD cb) {
  if (cb < 4) return;
  for (int i = 0; i < 4; ++i) {
    if (std::tolower(p[i]) != "jfif"[i]) return;
  }
  if (cb != 14 || p[7] != 1) return;  // length 16, dots per inch
  m_image.m_lXResolution = static_cast<LONG>(BE16(p + 8) * kOneDpi);
  m_image.m_lYResolution = static_cast<LONG>(BE16(p + 10) * kOneDpi);
}

// Accepts only the exact signature and 200, 300 or 400 dpi. Success also sets m_bG3Fax, which
// makes Start turn on bClipLightness for the blocks of the first component.
void CJPEGDecodeTransform::ParseG3Fax(const BYTE* p, DWORD cb) {
  static const BYTE kSignature[8] = {'G', '3', 'F', 'A', 'X', 0, 0x07, 0xCA};
  if (cb != 10 || std::memcmp(p, kSignature, sizeof(kSignature)) != 0) return;
  const DWORD dpi = BE16(p + 8);
  if (dpi != 200 && dpi != 300 && dpi != 400) return;
  m_image.m_lXResolution = m_image.m_lYResolution = static_cast<LONG>(dpi * kOneDpi);
  m_bG3Fax = true;
}

// Replaces the frame, table and scan segments at once: the 16 bytes give size, resolution,
// sampling and quantizer factors, and the Huffman tables are the built-in ones. Entropy-coded data
// follows directly, with no SOS. On false ParseHeader carries on with the next segment.
bool CJPEGDecodeTransform::ParseCompactHeader(const BYTE* p) {
  JpegFrameLayout layout;
  const DWORD width = BE16(p + 2);
  if (!layout.FromSamplingWord((BE16(p + 10) << 16) | BE16(p + 12), p[9]) || !layout.Finish(static_cast<LONG>(width))) {
    return false;
  }
  const DWORD f = p[8];
  // A non-zero byte 14 gives the DC coefficient its own factor; zero means it shares the factor of
  // the AC coefficients.
  const DWORD fDc = p[14] != 0 ? p[14] : f;
  const BYTE* bases[2] = {kJpegLuminanceQuant, kJpegChrominanceQuant};
  for (int t = 0; t < 2; ++t) {
    BYTE zz[64];
    // The base tables are in natural order while JpegDequantMultipliers is fed zigzag order, as in
    // a DQT segment, hence the lookup through kJpegNaturalOrder.
    for (int k = 0; k < 64; ++k) zz[k] = CompactQuant(bases[t][kJpegNaturalOrder[k]], k == 0 ? fDc : f);
    JpegDequantMultipliers(zz, m_aiMultipliers[t]);
    m_abQuantDefined[t] = true;
  }
  const JpegHuffmanKind kinds[4] = {
      JpegHuffmanKind::kDcLuminance,
      m_bAlternativeAc ? JpegHuffmanKind::kAcLuminanceAlternative : JpegHuffmanKind::kAcLuminance,
      JpegHuffmanKind::kDcChrominance, JpegHuffmanKind::kAcChrominance};
  for (int i = 0; i < 4; ++i) {
    const JpegHuffmanDefinition def = GetJpegHuffmanDefinition(kinds[i]);
    // Even entries are DC and odd ones AC, and i / 2 picks the slot: 0 and 1 go to luminance slot
    // 0, 2 and 3 to chrominance slot 1.
    JpegHuffmanDecodeTable& table = (i % 2 == 0 ? m_aDc : m_aAc)[i / 2];
    if (!table.Build(def.abCounts, def.pbSymbols, def.cSymbols, i % 2 == 1)) return false;
  }
  m_layout = layout;
  for (int c = 0; c < layout.cComponents; ++c) {
    // The first component uses table set 0 and all others share set 1.
    const int t = c == 0 ? 0 : 1;
    m_aiQuantSelector[c] = m_aiDcSelector[c] = m_aiAcSelector[c] = t;
  }
  m_dwRestartInterval = 0;
  m_bFrame = true;
  const DWORD height = BE16(p);
  m_image.m_lWidth = static_cast<LONG>(width);
  m_image.m_lComponents = layout.cComponents;
  m_image.m_lBitsPerPixel = 8 * layout.cComponents;
  m_image.m_lHeight = height == 0 ? kUnknownHeight : static_cast<LONG>(height);
  // A zero resolution means not given, so the value already in m_image stays.
  if (BE16(p + 4) != 0) m_image.m_lXResolution = static_cast<LONG>(BE16(p + 4) * kOneDpi);
  if (BE16(p + 6) != 0) m_image.m_lYResolution = static_cast<LONG>(BE16(p + 6) * kOneDpi);
  return true;
}

// Needs a frame first, since the component count fixes the length: one count byte, two per
// component and three closing bytes less the one the frame count implies is checked here simply as
// 4 + 2n. Selectors above 3 are refused because they index arrays of four tables.
bool CJPEGDecodeTransform::ParseSos(const BYTE* p, DWORD cb) {
  if (!m_bFrame) return false;
  const int n = m_layout.cComponents;
  if (cb != 4 + 2 * static_cast<DWORD>(n)) return false;
  for (int c = 0; c < n; ++c) {
    m_aiDcSelector[c] = p[2 + 2 * c] >> 4;
    m_aiAcSelector[c] = p[2 + 2 * c] & 15;
    if (m_aiDcSelector[c] > 3 || m_aiAcSelector[c] > 3) return false;
  }
  return true;
}

// Walks the markers from just after SOI until a scan can start, and sets *pcbParsed to the first
// entropy-coded byte. Tables may come in any order and a later definition replaces an earlier one.
// EOI or the end of the buffer before a scan gives kNoScan.
CJPEGDecodeTransform::Header CJPEGDecodeTransform::ParseHeader(const BYTE* pb, DWORD cb, DWORD* pcbParsed) {
  DWORD pos = 2;
  for (;;) {
    while (pos < cb && pb[pos] != 0xFF) ++pos;
    while (pos < cb && pb[pos] == 0xFF) ++pos;
    if (pos >= cb) return Header::kNoScan;
    const BYTE code = pb[pos++];
    if (code == JpegMarker::kEOI) return Header::kNoScan;
    if (!HasSegment(code)) continue;  // stuffing, SOI, RSTn and unknown markers carry nothing
    if (cb - pos < 2) return Header::kNoScan;
    const DWORD len = BE16(pb + pos);
    // The length counts its own two bytes, so less than 2 is impossible. The position stays on the
    // length field and the marker search resumes there.
    if (len < 2) continue;
    const bool fits = len <= cb - pos;
    // This test comes before the one for fit, so an overlong length in a skippable segment does
    // not end the parse.
    if (IsSkippable(code) && len > kMaxSkippedSegment) continue;  // searched for markers instead
    if (!fits) return Header::kNoScan;  // every segment before the scan must be held
    const BYTE* seg = pb + pos + 2;
    const DWORD segLen = len - 2;
    pos += len;
    switch (code) {
      case JpegMarker::kSOF0:
      case JpegMarker::kSOF1: mar_parse_sof(seg, segLen); break;
      case JpegMarker::kDHT: ParseDht(seg, segLen); break;
      case JpegMarker::kDQT: ParseDqt(seg, segLen); break;
      case JpegMarker::kDRI:
        if (segLen == 2) m_dwRestartInterval = BE16(seg);
        break;
      case JpegMarker::kDNL: mar_parse_dnl(seg, segLen); break;
      case JpegMarker::kSOS:
        *pcbParsed = pos;
        return ParseSos(seg, segLen) ? Header::kScan : Header::kNoScan;
      case JpegMarker::kAPP0: ParseApp0(seg, segLen); break;
      case JpegMarker::kAPP1:
        // Both forms share APP1: a segment that begins with G3F is only tried as the resolution
        // form, and any other is tried as a compact header if its length is 18.
        if (segLen >= 3 && std::memcmp(seg, "G3F", 3) == 0) {
          ParseG3Fax(seg, segLen);
        } else if (len == 18 && ParseCompactHeader(seg)) {
          *pcbParsed = pos;
          return Header::kScan;
        }
        break;
      default: break;  // unsupported frames and other segments are passed over
    }
  }
}

// Each buffer holds one MCU row of one component and is overwritten by the next, so all pending
// rows must be given before decoding goes on.
bool CJPEGDecodeTransform::AllocateLines() {
  for (int c = 0; c < m_layout.cComponents; ++c) {
    const size_t cb = static_cast<size_t>(m_layout.Lines(c)) * m_layout.LineWidth(c);
    if (!m_aLines[c].Allocate(cb)) return false;
    std::memset(m_aLines[c].Data(), m_abFill[c], cb);
  }
  return true;
}

// Parses the header, checks the tables and lays out the MCU. The phase moves to kStarted only at
// the very end, so a failed call leaves ProcessStrip refusing to run.
TransformStatus CJPEGDecodeTransform::Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                            DWORD* pdwNextInputPos, ImageInfo* pInputInfo,
                                            ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kNew || pcbConsumed == nullptr || pdwNextInputPos == nullptr || pInputInfo == nullptr ||
      pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  if (pbInput == nullptr || cbInput < 2 || pbInput[0] != 0xFF || pbInput[1] != JpegMarker::kSOI) {
    return kStatusBadHeader;
  }
  // The height given by the caller is dropped on purpose: it must come from the frame, a compact
  // header or a DNL marker.
  m_image = m_kept;
  m_image.m_lHeight = kUnknownHeight;
  DWORD cbParsed = 0;
  if (ParseHeader(pbInput, cbInput, &cbParsed) != Header::kScan) return kStatusBadHeader;
  // Every table the scan names must be there.
  for (int c = 0; c < m_layout.cComponents; ++c) {
    JpegBlockTables& t = m_aBlockTables[c];
    t.pDc = &m_aDc[m_aiDcSelector[c]];
    t.pAc = &m_aAc[m_aiAcSelector[c]];
    t.piMultipliers = m_aiMultipliers[m_aiQuantSelector[c]];
    if (!t.pDc->bDefined || !t.pAc->bDefined || !m_abQuantDefined[m_aiQuantSelector[c]]) return kStatusBadHeader;
  }
  if (!AllocateLines()) return kStatusFatal;
  // The blocks of an MCU, component by component, each line of blocks left to right.
  m_cMcuBlocks = 0;
  for (int c = 0; c < m_layout.cComponents; ++c) {
    const int h = m_layout.aH[c], v = m_layout.aV[c];
    const size_t lw = m_layout.LineWidth(c);
    for (int by = 0; by < v; ++by) {
      for (int bx = 0; bx < h; ++bx) {
        // The entries point into this object's own tables, predictors and line buffers, so the
        // object must not be copied or moved once started.
        JpegMcuBlock& b = m_aMcuBlocks[m_cMcuBlocks++];
        b.pTables = &m_aBlockTables[c];
        b.piPredictor = &m_aiPredictor[c];
        // Address of the block in MCU column 0; dwColumnStep leads to the same block one MCU
        // further on. For a component sampled 2 by 2, block (1, 1) starts at 8 * lw + 8 and the
        // step is 16.
        b.pbOut = m_aLines[c].Data() + 8 * by * lw + 8 * bx;
        b.dwStride = lw;
        b.dwColumnStep = 8 * static_cast<size_t>(h);
        b.bClipLightness = m_bG3Fax && c == 0;
      }
    }
  }
  *pcbConsumed = cbParsed;
  *pdwNextInputPos = cbParsed;
  m_dwInputPos = cbParsed;
  *pInputInfo = m_image;
  *pOutputInfo = m_image;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

// Bytes that one GiveRows call produces: for plain output a width of 1728 with three components
// takes 5184.
DWORD CJPEGDecodeTransform::RowBytes() const {
  if (!m_bInterleavedOutput) return static_cast<DWORD>(m_layout.cComponents) * static_cast<DWORD>(m_image.m_lWidth);
  return m_layout.PackedBytes(m_image.m_lWidth);
}

TransformStatus CJPEGDecodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (pcbInputStrip == nullptr || pcbOutputStrip == nullptr || m_phase == Phase::kNew) return kStatusFatal;
  *pcbInputStrip = kInputStripSize;
  if (!m_bInterleavedOutput) {
    *pcbOutputStrip = RowBytes();
    return kStatusDone;
  }
  DWORD cb = 0;
  // Counts whole MCUs, so this can exceed what a packed call writes. Sampling 2x2, 1x1, 1x1 over 7
  // MCUs gives 224 + 56 + 56 = 336, while a width of 100 fills only 50 groups of 6 bytes, or 300.
  for (int c = 0; c < m_layout.cComponents; ++c) cb += 8u * m_layout.aH[c] * m_layout.aV[c] * m_layout.dwMcusPerRow;
  *pcbOutputStrip = cb;
  return kStatusDone;
}

// ---- scan ----

bool CJPEGDecodeTransform::DecodeMcu() {
  if (DecodeJpegMcu(m_reader, m_aMcuBlocks, m_cMcuBlocks, m_dwMcuColumn, m_bAlternativeAc, m_workspace) !=
      JpegBlockResult::kOk) {
    return false;
  }
  return !m_reader.Overrun();
}

// pbCode points at the marker's code byte, and cbSegment includes the two length bytes, so a DNL
// passes 4 and a marker without a segment passes 0.
void CJPEGDecodeTransform::ConsumeMarker(const BYTE* pbCode, DWORD cbSegment) {
  m_reader.SetPosition(pbCode + 1 + cbSegment);
  m_reader.Reset();
}

// Deals with whatever marker follows the MCU just decoded; false means the data is corrupt. Decode
// has already advanced m_dwMcuColumn, which is why equality with dwMcusPerRow marks the end of a
// row.
bool CJPEGDecodeTransform::AfterMcu() {
  ++m_dwMcusSinceRestart;
  BYTE code = 0;
  const BYTE* at = nullptr;
  const bool rowEnd = m_dwMcuColumn == m_layout.dwMcusPerRow;
  if (m_dwRestartInterval != 0 && m_dwMcusSinceRestart == m_dwRestartInterval) {
    // A restart is due, so stray bytes before the next marker are passed over; finding no marker
    // at all is an error.
    if (!m_reader.AtMarker(&code, &at) && !m_reader.SkipToMarker(&code, &at)) return false;
    if (code == JpegMarker::kRST0 + m_iExpectedRestart) {
      ConsumeMarker(at, 0);
      // DC values are coded as differences, and the count starts again from zero after each
      // restart marker.
      std::fill(m_aiPredictor, m_aiPredictor + kJpegMaxComponents, 0);
      m_dwMcusSinceRestart = 0;
      // Restart markers are numbered 0 to 7 in a cycle, so 7 is followed by 0.
      m_iExpectedRestart = (m_iExpectedRestart + 1) & 7;
      return true;
    }
    // Only the end of the image may stand in for the restart marker.
    if (code != JpegMarker::kEOI && code != JpegMarker::kDNL) return false;
  } else if (!m_reader.AtMarker(&code, &at)) {
    return true;
  }
  if (code == JpegMarker::kEOI) {
    ConsumeMarker(at, 0);
    m_bEoi = m_bEoiNow = true;
    return true;
  }
  // The marker is left unread here; in the middle of a row it is an error.
  if (code == JpegMarker::kDNL) return rowEnd;  // read by checkForDNLMarker
  if (code >= JpegMarker::kRST0 && code <= JpegMarker::kRST7) {
    ConsumeMarker(at, 0);  // out of turn: passed over
    return true;
  }
  return false;
}

void CJPEGDecodeTransform::checkForDNLMarker() {
  BYTE code = 0;
  const BYTE* at = nullptr;
  if (!m_reader.AtMarker(&code, &at) || code != JpegMarker::kDNL) return;
  // Five bytes are needed from the code byte on: the code, a length of 4 and the height.
  if (m_reader.End() - at < 5 || BE16(at + 1) != 4 || BE16(at + 3) == 0) return;
  const LONG height = static_cast<LONG>(BE16(at + 3));
  // The height may not fall below the rows already given, or the count of remaining rows would
  // make no sense.
  m_image.m_lHeight = std::max(height, static_cast<LONG>(m_dwRowsGiven));
  Trace("checkForDNLMarker", "Should be using DNL height", height);
  ConsumeMarker(at, 4);
}

// A negative height stands for unknown and is never reached, so such an image goes on until EOI or
// a DNL marker.
bool CJPEGDecodeTransform::DecodingDone() const {
  if (m_image.m_lHeight < 0) return false;
  return static_cast<ULONGLONG>(m_dwMcuRows) * m_layout.McuHeight() >= static_cast<ULONGLONG>(m_image.m_lHeight);
}

// Passes over everything up to EOI once all rows are decoded. If the strip runs out first, m_bEoi
// stays false and the next Decode call resumes the search.
void CJPEGDecodeTransform::FindEoi() {
  BYTE code = 0;
  const BYTE* at = nullptr;
  while (!m_bEoi) {
    if (!m_reader.AtMarker(&code, &at) && !m_reader.SkipToMarker(&code, &at)) {
      if (m_bTail) m_reader.SetPosition(m_reader.End());  // nothing more comes: the rest is not an image
      return;
    }
    if (code == JpegMarker::kEOI) {
      ConsumeMarker(at, 0);
      m_bEoi = m_bEoiNow = true;
      return;
    }
    // Whatever else follows the image is passed over, a segment by its length when it is all there.
    DWORD cbSegment = 0;
    // The length can be read only when the code byte and two more are present; a segment that is
    // not wholly in the buffer is stepped over by its code alone and its bytes are searched.
    if (HasSegment(code) && m_reader.End() - at >= 3) {
      const DWORD len = BE16(at + 1);
      if (len >= 2 && static_cast<DWORD>(m_reader.End() - at - 1) >= len) cbSegment = len;
    }
    ConsumeMarker(at, cbSegment);
  }
}

// Turns a finished MCU row into rows to give. DNL is looked for first, because the height it
// defines may cut this very row short.
void CJPEGDecodeTransform::McuRowComplete() {
  m_dwMcuColumn = 0;
  ++m_dwMcuRows;
  if (m_image.m_lHeight < 0) checkForDNLMarker();
  DWORD rows = static_cast<DWORD>(m_layout.McuHeight());
  if (m_image.m_lHeight >= 0) {
    const DWORD height = static_cast<DWORD>(m_image.m_lHeight);
    // Clips the last MCU row to the image: with height 20 and MCUs 16 high, the first gives 16
    // rows and the second min(16, 20 - 16) = 4.
    rows = m_dwRowsGiven >= height ? 0 : std::min(rows, height - m_dwRowsGiven);
  }
  m_dwRowsLeft = rows;
  m_iRowInMcuRow = 0;
  if (DecodingDone()) FindEoi();
}

// Decodes until one MCU row is complete, the image ends or input runs low. Bytes not reported as
// consumed must be presented again at the start of the next strip.
TransformStatus CJPEGDecodeTransform::Decode(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed) {
  m_reader.Begin(pbInput, pbInput + cbInput);
  // The driver gathers a whole strip while the file lasts: less is the end of the file.
  m_bTail = cbInput < kInputStripSize;
  bool ok = true;
  if (DecodingDone()) {
    FindEoi();
  } else {
    while (!m_bEoi && m_dwMcuColumn < m_layout.dwMcusPerRow) {
      // Stops between MCUs while more input can still come, so a half-read MCU never has to be
      // undone. In the tail there is nothing to wait for and decoding uses every byte.
      if (!m_bTail && static_cast<DWORD>(m_reader.End() - m_reader.Position()) < kDecodeRoom) break;
      if (!DecodeMcu()) {
        ok = false;
        break;
      }
      ++m_dwMcuColumn;
      if (!AfterMcu()) {
        ok = false;
        break;
      }
    }
    // An EOI in mid-row ends the loop without completing the row, so that partial row is not
    // given.
    if (ok && m_dwMcuColumn == m_layout.dwMcusPerRow) McuRowComplete();
  }
  if (!ok || m_reader.Overrun()) {
    // Failure is final: the whole strip counts as consumed and ProcessStrip then refuses all
    // further data.
    m_phase = Phase::kFailed;
    *pcbConsumed = cbInput;
    m_dwInputPos += cbInput;
    return kStatusInputError;
  }
  const DWORD cb = static_cast<DWORD>(m_reader.Position() - pbInput);
  *pcbConsumed = cb;
  m_dwInputPos += cb;
  return kStatusWantsInput;
}

namespace {

void InterleaveFull(const BYTE* y, const BYTE* cb, const BYTE* cr, DWORD width, BYTE* out) {
  for (DWORD x = 0; x < width; ++x, out += 3) {
    out[0] = y[x];
    out[1] = cb[x];
    out[2] = cr[x];
  }
}

}  // namespace

// Builds pixel row r of the current MCU row, repeating samples of components with lower sampling.
// Common layouts take the direct paths, the rest the general loop.
void CJPEGDecodeTransform::GiveRow(BYTE* pbOut, int r) const {
  const int comps = m_layout.cComponents, hMax = m_layout.hMax, vMax = m_layout.vMax;
  const DWORD width = static_cast<DWORD>(m_image.m_lWidth);
  const BYTE* lines[kJpegMaxComponents] = {};
  for (int c = 0; c < comps; ++c) {
    const int v = m_layout.aV[c];
    const int line = v * (r / vMax) + std::min(r % vMax, v - 1);
    lines[c] = m_aLines[c].Data() + static_cast<size_t>(line) * m_layout.LineWidth(c);
  }
  if (comps == 1) {
    std::memcpy(pbOut, lines[0], width);
    return;
  }
  const bool rgb = m_bRgbOutput && comps == 3;
  if (comps == 3 && m_layout.aH[1] == m_layout.aH[2]) {
    if (hMax == 2 && m_layout.aH[0] == 2 && m_layout.aH[1] == 1) {
      // Straight from the planes: the interleaved row is never built.
      if (rgb) return ConvertYCbCrHalfChromaRowToRgb(lines[0], lines[1], lines[2], width, pbOut);
      return JpegInterleaveHalfChroma(lines[0], lines[1], lines[2], width, pbOut);
    }
    if (m_layout.aH[0] == hMax && m_layout.aH[1] == hMax) {
      InterleaveFull(lines[0], lines[1], lines[2], width, pbOut);
      // The conversion runs in place over the interleaved row, so no second buffer is needed.
      if (rgb) ConvertYCbCrRowToRgb(pbOut, pbOut, width);
      return;
    }
  }
  for (int c = 0; c < comps; ++c) {
    const int h = m_layout.aH[c];
    const BYTE* src = lines[c];
    BYTE* dst = pbOut + c;
    if (h == hMax) {
      for (DWORD x = 0; x < width; ++x) dst[x * comps] = src[x];
    } else if (h == 1 && hMax == 2) {
      for (DWORD x = 0; x < width; ++x) dst[x * comps] = src[x >> 1];
    } else {
      for (DWORD x = 0; x < width; ++x) {
        const int phase = static_cast<int>(x % hMax);
        // General case for ratios such as hMax 3 with h 2: pixel 5 has phase 2 and reads sample 1
        // * 2 + min(2, 1) = 3, so the last sample of a group is repeated.
        dst[x * comps] = src[x / hMax * h + std::min(phase, h - 1)];
      }
    }
  }
  if (rgb) ConvertYCbCrRowToRgb(pbOut, pbOut, width);
}

// Writes samples without upsampling, group by group: with 2x2, 1x1, 1x1 each group is four samples
// of the first component and one of each other, covering 2 by 2 pixels. The start row r advances
// by vMax per call.
void CJPEGDecodeTransform::GivePackedRows(BYTE* pbOut, int r) const {
  // Rounds up so that a last, partly filled group is still written whole.
  const DWORD groups = (static_cast<DWORD>(m_image.m_lWidth) + m_layout.hMax - 1) / m_layout.hMax;
  const int step = r / m_layout.vMax;
  for (DWORD g = 0; g < groups; ++g) {
    for (int c = 0; c < m_layout.cComponents; ++c) {
      const int v = m_layout.aV[c], h = m_layout.aH[c];
      const DWORD lw = m_layout.LineWidth(c);
      const BYTE* base = m_aLines[c].Data() + static_cast<size_t>(v * step) * lw + g * h;
      for (int j = 0; j < v; ++j) {
        for (int i = 0; i < h; ++i) *pbOut++ = base[j * lw + i];
      }
    }
  }
}

// Gives the next row and moves the row and output counters together. The capacity is checked
// before any state changes.
TransformStatus CJPEGDecodeTransform::GiveRows(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                               DWORD* pdwOutputPos) {
  const DWORD cb = RowBytes();
  if (pbOutput == nullptr || cbOutputCapacity < cb) return kStatusFatal;
  DWORD rows = 1;
  if (m_bInterleavedOutput) {
    GivePackedRows(pbOutput, m_iRowInMcuRow);
    // A packed call covers vMax rows, but at the bottom edge fewer may be left: with 3 rows and
    // vMax 2 the second call counts 1, yet still writes a full group line.
    rows = std::min<DWORD>(m_dwRowsLeft, static_cast<DWORD>(m_layout.vMax));
    m_iRowInMcuRow += m_layout.vMax;
  } else {
    GiveRow(pbOutput, m_iRowInMcuRow);
    ++m_iRowInMcuRow;
  }
  m_dwRowsLeft -= rows;
  m_dwRowsGiven += rows;
  *pcbProduced = cb;
  *pdwOutputPos = m_dwOutputPos;
  m_dwOutputPos += cb;
  return kStatusRow;
}

// Each call does one step, tried in this order: report an earlier failure, give a pending row,
// finish on null input, swallow data after the image, or decode. Status bits are combined, so one
// call may both want input and deliver a row.
TransformStatus CJPEGDecodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                   DWORD* pdwNextInputPos, DWORD cbOutputCapacity,
                                                   BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (pcbConsumed == nullptr || pdwNextInputPos == nullptr || pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  if (m_phase == Phase::kNew) return kStatusFatal;
  // Checked before anything is decoded, so that a refused call changes nothing.
  if (m_phase == Phase::kStarted && (pbOutput == nullptr || cbOutputCapacity < RowBytes())) return kStatusFatal;
  if (m_phase == Phase::kFailed) {
    // Once the data proved corrupt nothing more comes of it.
    if (pbInput != nullptr) {
      *pcbConsumed = cbInput;
      m_dwInputPos += cbInput;
      *pdwNextInputPos = m_dwInputPos;
    }
    return kStatusInputError;
  }
  // Pending rows come before any new input, which is reported as not consumed and must be offered
  // again.
  if (m_dwRowsLeft != 0) return GiveRows(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  if (pbInput == nullptr) {
    // An image that ends before the height its frame declares has lost rows.
    const bool complete =
        m_bEoi && (m_image.m_lHeight < 0 || m_dwRowsGiven >= static_cast<DWORD>(m_image.m_lHeight));
    return complete ? kStatusReady : static_cast<TransformStatus>(kStatusReady | kStatusInputError);
  }
  // Bytes after EOI are accepted and dropped, so the caller can run its input to the end.
  if (m_bEoi) {
    *pcbConsumed = cbInput;
    m_dwInputPos += cbInput;
    *pdwNextInputPos = m_dwInputPos;
    return kStatusWantsInput;
  }
  // Cleared before each decode so that kStatusImageEnded is reported only by the call that meets
  // EOI.
  m_bEoiNow = false;
  TransformStatus result = Decode(cbInput, pbInput, pcbConsumed);
  *pdwNextInputPos = m_dwInputPos;
  if (result & kStatusInputError) return result;
  if (m_bEoiNow) result |= kStatusImageEnded;
  // The first row of a fresh MCU row goes out in the same call; the others follow through the
  // pending-row branch above.
  if (m_dwRowsLeft != 0) {
    const TransformStatus given = GiveRows(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
    if (given & kStatusFatal) return given;
    result |= given;
  }
  return result;
}

}  // namespace ZuImagePipeline
