/*
 * Turns rows of 8-bit samples into one baseline JPEG stream, call by call, as a state machine
 * driven by its caller. Image info, then Start, must come before ProcessStrip; parameters may be
 * set until Start. Rows are sorted into one line buffer per component until an MCU row is full,
 * and that MCU row is then coded as far as the output room reaches, over several calls if needed.
 * Null input ends the image: the last MCU row is padded and coded, the header is rewritten if the
 * height proved different, and the closing markers follow. Output positions are reported with the
 * data because the rewritten header goes back to offset 0.
 */
#include "printpath/imagepipeline/JPEGEncodeTransform.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ZuImagePipeline {

namespace {

constexpr DWORD kFinishBytes = 32;  // padding, DNL and EOI

// The factor is in twentieths, rounded to nearest, so 20 leaves the entry unchanged: base 16 with
// factor 30 gives (480 + 10) / 20 = 24. The clamp keeps the result in a byte and above zero, since
// the entry is a divisor.
BYTE QuantEntry(BYTE bBase, DWORD dwFactor) {
  const DWORD v = (static_cast<DWORD>(bBase) * dwFactor + 10) / 20;
  return static_cast<BYTE>(std::clamp<DWORD>(v, 1, 255));
}

// The result is in zigzag order, as DQT carries it, so index i is a frequency rank: the first ten
// positions, DC included, take dwLow and the rest dwHigh.
void QualityTable(const BYTE abNatural[64], DWORD dwLow, DWORD dwHigh, BYTE abOut[64]) {
  for (int i = 0; i < 64; ++i) abOut[i] = QuantEntry(abNatural[kJpegNaturalOrder[i]], i < 10 ? dwLow : dwHigh);
  // The highest frequency gets a step of at least 2, even where the scaling gave 1.
  abOut[63] = std::max<BYTE>(abOut[63], 2);
}

// The resolution is 16.16 fixed point and its fraction is dropped: 0x012C8000 (300.5) gives 300. A
// negative value falls back to 300.
WORD WholeDpi(LONG lResolution) {
  if (lResolution < 0) return 300;
  return static_cast<WORD>(static_cast<DWORD>(lResolution) >> 16);
}

// Appends header bytes, or merely counts them when built on a null pointer, so that one routine
// serves for both measuring and writing. It has no capacity check: the caller must compare the
// measured size with its buffer first.
class CHeaderWriter {
 public:
  explicit CHeaderWriter(BYTE* pb) : m_pb(pb) {}
  void Byte(DWORD v) {
    if (m_pb != nullptr) m_pb[m_cb] = static_cast<BYTE>(v);
    ++m_cb;
  }
  // JPEG stores 16-bit values high byte first; Byte drops the bits above the low eight.
  void Word(DWORD v) {
    Byte(v >> 8);
    Byte(v);
  }
  void Marker(BYTE bCode) {
    Byte(0xFF);
    Byte(bCode);
  }
  void Bytes(const void* pv, DWORD cb) {
    for (DWORD i = 0; i < cb; ++i) Byte(static_cast<const BYTE*>(pv)[i]);
  }
  DWORD Size() const { return m_cb; }

 private:
  BYTE* m_pb;
  DWORD m_cb = 0;
};

// The first byte holds the table class in its high nibble (0 DC, 1 AC) and the table number in its
// low one. One table takes 17 bytes plus its symbols, which the DHT length in WriteHeader has to
// match.
void WriteHuffmanTable(CHeaderWriter& w, BYTE bClassId, const JpegHuffmanDefinition& def) {
  w.Byte(bClassId);
  w.Bytes(def.abCounts, 16);
  w.Bytes(def.pbSymbols, static_cast<DWORD>(def.cSymbols));
}

}  // namespace

// The low byte of the quality word scales the higher frequencies and the next byte the first ten
// zigzag positions. Zero in the low byte means the default, zero in the next means the same factor
// for both. 0x0A14 thus halves the low frequencies (10/20) and leaves the others as they are
// (20/20).
void CJPEGEncodeTransform::QualityTables(DWORD dwQuality, BYTE abLuminance[64], BYTE abChrominance[64]) {
  DWORD f = dwQuality & 0xFF;
  if (f == 0) f = kDefaultQuality;
  DWORD flow = (dwQuality >> 8) & 0xFF;
  if (flow == 0) flow = f;
  QualityTable(kJpegLuminanceQuant, flow, f, abLuminance);
  QualityTable(kJpegChrominanceQuant, flow, f, abChrominance);
}

TransformStatus CJPEGEncodeTransform::SetInputImageInfo(const ImageInfo& info) {
  // Dimensions and components fix the buffers and the header, so they cannot change once Start has
  // succeeded.
  if (m_phase == Phase::kStarted || m_phase == Phase::kFinished) return kStatusFatal;
  // A baseline frame holds the dimensions in 16 bits.
  if (info.m_lWidth < 1 || info.m_lWidth > kMaxDimension || info.m_lHeight > kMaxDimension) return kStatusFatal;
  // The height has no lower bound here: a negative one means not yet known, and Start maps it to
  // kUnknownHeight.
  if (info.m_lComponents != 1 && info.m_lComponents != 3) return kStatusFatal;
  m_kept = info;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CJPEGEncodeTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || m_phase == Phase::kStarted || m_phase == Phase::kFinished) return kStatusFatal;
  // Slots are read by their low 32 bits, so a flag set only in the upper half counts as off.
  auto slot = [&](int i) { return static_cast<DWORD>(paqwParameters[i]); };
  const DWORD sampling = slot(kSlotSampling);
  // The sampling word can be checked only when the component count is known. If the parameters
  // come first, the check is left to Start, which repeats it in either case. A refused word leaves
  // the earlier parameters untouched.
  if (sampling != 0 && m_phase == Phase::kConfigured) {
    JpegFrameLayout layout;
    if (!layout.FromSamplingWord(sampling, m_kept.m_lComponents) || layout.BlocksPerMcu() > 10) return kStatusFatal;
  }
  m_dwQuality = slot(kSlotQuality);
  m_dwSampling = sampling;
  m_bInterleavedInput = slot(kSlotInterleavedInput) != 0;
  m_bAlternativeAc = slot(kSlotAlternativeAcTable) != 0;
  m_bDnl = slot(kSlotDnl) != 0;
  m_bG3Fax = slot(kSlotG3Fax) != 0;
  m_bNoHeader = slot(kSlotNoHeader) != 0;
  return kStatusDone;
}

TransformStatus CJPEGEncodeTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                            DWORD* pdwNextInputPos, ImageInfo* pInputInfo,
                                            ImageInfo* pOutputInfo) {
  // A failed Start leaves the phase at kConfigured, so it can be tried again with other
  // parameters; after a success a second Start is refused.
  if (m_phase != Phase::kConfigured || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  const int comps = m_kept.m_lComponents;
  DWORD sampling = m_dwSampling;
  // The colour default 0x21102110 reads as H = 2,1,1 and V = 2,1,1: MCUs of 16 x 16 pixels with 4
  // + 1 + 1 = 6 blocks.
  if (sampling == 0) sampling = comps == 1 ? kDefaultSamplingGray : kDefaultSamplingColour;
  // At most ten blocks per MCU, as every baseline decoder requires.
  if (!m_layout.FromSamplingWord(sampling, comps) || !m_layout.Finish(m_kept.m_lWidth) ||
      m_layout.BlocksPerMcu() > 10) {
    return kStatusFatal;
  }
  m_lHeight = m_kept.m_lHeight < 0 ? kUnknownHeight : m_kept.m_lHeight;
  m_wXDpi = WholeDpi(m_kept.m_lXResolution);
  m_wYDpi = WholeDpi(m_kept.m_lYResolution);
  const DWORD cbRow = static_cast<DWORD>(comps) * static_cast<DWORD>(m_kept.m_lWidth);
  // Interleaved() looks at the layout's maxima, so this must follow Finish. A packed call brings
  // vMax rows at once, hence the larger of the two sizes.
  m_cbInputStrip = Interleaved() ? std::max(cbRow, m_layout.PackedBytes(m_kept.m_lWidth)) : cbRow;
  // Worst case for one MCU plus a flush. CodeMcus tests the room just once before an MCU, so a
  // smaller value could let a block run past the output buffer.
  m_dwRoomPerMcu = std::max<DWORD>(kCodingRoom, static_cast<DWORD>(m_layout.BlocksPerMcu()) *
                                                    CJPEGEncodeCoder::kMaxBlockBytes +
                                                    CJPEGEncodeCoder::kMaxFlushBytes);
  *pInputInfo = m_kept;
  *pOutputInfo = m_kept;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CJPEGEncodeTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  // Sizes exist only after Start. The output strip must hold the largest thing a single call
  // writes: coded data, the last MCU room with the closing bytes, or the whole header.
  if (pcbInputStrip == nullptr || pcbOutputStrip == nullptr || m_phase == Phase::kNew ||
      m_phase == Phase::kConfigured) {
    return kStatusFatal;
  }
  *pcbInputStrip = m_cbInputStrip;
  *pcbOutputStrip = std::max({kOutputStripSize, m_dwRoomPerMcu + kFinishBytes, HeaderSize()});
  return kStatusDone;
}

// Runs in the first ProcessStrip, ahead of the header, because WriteHeader copies the quantisation
// tables filled here. The coder gets the same tables and codes that the header announces; if they
// differed, the stream would decode wrongly.
bool CJPEGEncodeTransform::Setup() {
  QualityTables(m_dwQuality, m_abQuant[0], m_abQuant[1]);
  m_coder.SetQuantTable(0, m_abQuant[0]);
  m_coder.SetQuantTable(1, m_abQuant[1]);
  const JpegHuffmanKind kinds[4] = {
      JpegHuffmanKind::kDcLuminance,
      m_bAlternativeAc ? JpegHuffmanKind::kAcLuminanceAlternative : JpegHuffmanKind::kAcLuminance,
      JpegHuffmanKind::kDcChrominance, JpegHuffmanKind::kAcChrominance};
  for (int i = 0; i < 4; ++i) {
    if (!BuildJpegHuffmanCodes(GetJpegHuffmanDefinition(kinds[i]), &m_aCodes[i])) return false;
  }
  m_coder.SetHuffmanTables(0, &m_aCodes[0], &m_aCodes[1]);
  m_coder.SetHuffmanTables(1, &m_aCodes[2], &m_aCodes[3]);
  m_coder.SetEobAfterEveryBlock(m_bAlternativeAc);
  for (int c = 0; c < m_layout.cComponents; ++c) {
    // Room for one MCU row. A component with H = V = 2 in an image 100 pixels wide with 16-pixel
    // MCUs has 7 MCUs, so 112 samples by 16 lines.
    const size_t cb = static_cast<size_t>(m_layout.Lines(c)) * m_layout.LineWidth(c);
    if (!m_aLines[c].Allocate(cb)) return false;
    // Columns right of the image are never written by a row: they keep the fill value for good.
    std::memset(m_aLines[c].Data(), m_abFill[c], cb);
  }
  m_bSetUp = true;
  return true;
}

// Measuring by a dry run keeps the size in step with what WriteHeader really emits.
DWORD CJPEGEncodeTransform::HeaderSize() const { return WriteHeader(nullptr); }

// The length depends on the marker kind and the component count, not on the height. A rewrite at
// offset 0 therefore covers exactly the first header and leaves the coded data behind it intact. A
// gray JFIF header takes 2 + 18 + 13 + 69 + 212 + 10 = 324 bytes.
DWORD CJPEGEncodeTransform::WriteHeader(BYTE* pb) const {
  CHeaderWriter w(pb);
  const int n = m_layout.cComponents;
  w.Marker(JpegMarker::kSOI);
  if (m_bG3Fax) {
    w.Marker(JpegMarker::kAPP1);
    w.Word(12);
    w.Bytes("G3FAX", 6);  // with its terminating zero
    w.Word(1994);
    // Rounded to the nearest hundred: 204 becomes 200 and 250 becomes 300.
    w.Word((m_wXDpi + 50u) / 100u * 100u);
  } else {
    w.Marker(JpegMarker::kAPP0);
    w.Word(16);
    w.Bytes("JFIF", 5);
    w.Byte(1);
    w.Byte(0);
    w.Byte(1);  // dots per inch
    w.Word(m_wXDpi);
    w.Word(m_wYDpi);
    w.Byte(0);
    w.Byte(0);
  }
  w.Marker(JpegMarker::kSOF0);
  w.Word(8 + 3 * n);
  w.Byte(8);
  // Zero tells a decoder that the line count follows later, in a DNL segment; without one, the
  // rewritten header supplies it.
  w.Word(m_lHeight < 0 ? 0 : static_cast<DWORD>(m_lHeight));
  w.Word(static_cast<DWORD>(m_kept.m_lWidth));
  w.Byte(n);
  for (int c = 0; c < n; ++c) {
    w.Byte(c);
    w.Byte(m_layout.aH[c] * 16 + m_layout.aV[c]);
    // Component 0 uses quantisation table 0 and the others table 1. CodeMcus makes the same
    // choice, and the scan header below does so for the Huffman tables.
    w.Byte(c == 0 ? 0 : 1);
  }
  for (int t = 0; t < (n > 1 ? 2 : 1); ++t) {
    w.Marker(JpegMarker::kDQT);
    w.Word(67);
    w.Byte(t);
    w.Bytes(m_abQuant[t], 64);
  }
  w.Marker(JpegMarker::kDHT);
  // Per table 17 bytes of class and counts, then 12 DC or 162 AC symbols, plus the length field
  // itself: 418 for colour, 210 for gray.
  w.Word(n > 1 ? 2 + 4 * 17 + 2 * 12 + 2 * 162 : 2 + 2 * 17 + 12 + 162);
  WriteHuffmanTable(w, 0x00, GetJpegHuffmanDefinition(JpegHuffmanKind::kDcLuminance));
  WriteHuffmanTable(w, 0x10, GetJpegHuffmanDefinition(m_bAlternativeAc ? JpegHuffmanKind::kAcLuminanceAlternative
                                                                  : JpegHuffmanKind::kAcLuminance));
  if (n > 1) {
    WriteHuffmanTable(w, 0x01, GetJpegHuffmanDefinition(JpegHuffmanKind::kDcChrominance));
    WriteHuffmanTable(w, 0x11, GetJpegHuffmanDefinition(JpegHuffmanKind::kAcChrominance));
  }
  w.Marker(JpegMarker::kSOS);
  w.Word(6 + 2 * n);
  w.Byte(n);
  for (int c = 0; c < n; ++c) {
    w.Byte(c);
    w.Byte(c == 0 ? 0x00 : 0x11);
  }
  // Coefficients 0 to 63 in one pass without successive approximation, the fixed values of a
  // sequential scan.
  w.Byte(0);
  w.Byte(63);
  w.Byte(0);
  return w.Size();
}

namespace {

// The components of three-byte pixels into their lines; chrominance every pixel or every other one (decimated).
void SplitFull(const BYTE* src, DWORD width, BYTE* y, BYTE* cb, BYTE* cr) {
  for (DWORD x = 0; x < width; ++x, src += 3) {
    y[x] = src[0];
    // Null on rows that carry no chrominance under vertical subsampling; cb and cr are null
    // together, so one test is enough.
    if (cb != nullptr) {
      cb[x] = src[1];
      cr[x] = src[2];
    }
  }
}

#if defined(__x86_64__)
// Byte shuffles that gather, from the three 16-byte parts of 16 pixels, the 16 Y samples and the 8 Cb and 8 Cr
// samples of every other pixel (Cb in the low half): masks[part][0] for Y, masks[part][1] for Cb and Cr.
struct SplitMasks {
  alignas(16) BYTE ab[3][2][16];
  SplitMasks() {
    for (int part = 0; part < 3; ++part) {
      for (int j = 0; j < 16; ++j) {
        // Byte offsets within the 48 bytes of 16 pixels. Y sample 6 lies at byte 18, so it is
        // index 2 of part 1. In the other parts its mask byte is 0x80, which makes the shuffle
        // yield zero, so OR-ing the three results joins the samples.
        const int yAt = 3 * j, cAt = j < 8 ? 6 * j + 1 : 6 * (j - 8) + 2;
        ab[part][0][j] = yAt >= 16 * part && yAt < 16 * part + 16 ? static_cast<BYTE>(yAt - 16 * part) : 0x80;
        ab[part][1][j] = cAt >= 16 * part && cAt < 16 * part + 16 ? static_cast<BYTE>(cAt - 16 * part) : 0x80;
      }
    }
  }
};

// Sixteen pixels a step; the pixels left over to the caller. Returns the pixels done.
__attribute__((target("ssse3"))) DWORD SplitHalfChromaSsse3(const BYTE* src, DWORD width, BYTE* y, BYTE* cb,
                                                            BYTE* cr) {
  static const SplitMasks masks;
  __m128i m[3][2];
  for (int part = 0; part < 3; ++part) {
    for (int k = 0; k < 2; ++k) m[part][k] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.ab[part][k]));
  }
  DWORD x = 0;
  // A step reads exactly 48 bytes, so a row is not read past its end. x stays a multiple of 16,
  // which makes x >> 1 the right chrominance index.
  for (; x + 16 <= width; x += 16, src += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    const __m128i ys = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[0][0]), _mm_shuffle_epi8(b, m[1][0])),
                                    _mm_shuffle_epi8(c, m[2][0]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), ys);
    if (cb != nullptr) {
      const __m128i cs = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[0][1]), _mm_shuffle_epi8(b, m[1][1])),
                                      _mm_shuffle_epi8(c, m[2][1]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + (x >> 1)), cs);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + (x >> 1)), _mm_unpackhi_epi64(cs, cs));
    }
  }
  return x;
}
#endif

void SplitHalfChroma(const BYTE* src, DWORD width, BYTE* y, BYTE* cb, BYTE* cr) {
  DWORD x = 0;
#if defined(__x86_64__)
  static const bool bSsse3 = __builtin_cpu_supports("ssse3");
  if (bSsse3) {
    // The count done is even, so the pair loop below still takes chrominance from even pixels.
    // With width 35, 32 pixels are done here, two in the pair loop, and pixel 34 by the tail into
    // cb[17].
    x = SplitHalfChromaSsse3(src, width, y, cb, cr);
    src += 3 * x;
  }
#endif
  for (; x + 1 < width; x += 2, src += 6) {
    y[x] = src[0];
    y[x + 1] = src[3];
    if (cb != nullptr) {
      cb[x >> 1] = src[1];
      cr[x >> 1] = src[2];
    }
  }
  if (x < width) {
    y[x] = src[0];
    if (cb != nullptr) {
      cb[x >> 1] = src[1];
      cr[x >> 1] = src[2];
    }
  }
}

}  // namespace

void CJPEGEncodeTransform::TakeRow(const BYTE* pb) {
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  const int comps = m_layout.cComponents;
  const int vMax = m_layout.vMax, hMax = m_layout.hMax;
  const int r = static_cast<int>(m_dwRowsInMcuRow);
  auto line = [&](int c) -> BYTE* {
    const int v = m_layout.aV[c];
    if (r % vMax >= v) return nullptr;
    return m_aLines[c].Data() + static_cast<size_t>(r % vMax + v * (r / vMax)) * m_layout.LineWidth(c);
  };
  if (comps == 1 && hMax == 1) {
    std::memcpy(line(0), pb, width);
    return;
  }
  // The usual layouts: chrominance alike, luminance at full resolution.
  if (comps == 3 && m_layout.aH[0] == hMax && m_layout.aH[1] == m_layout.aH[2] && m_layout.aV[1] == m_layout.aV[2] &&
      m_layout.aV[0] == vMax && (m_layout.aH[1] == hMax || (hMax == 2 && m_layout.aH[1] == 1))) {
    // y cannot be null here, as luminance has the full vertical factor; cb and cr share theirs, so
    // they are null on the same rows.
    BYTE* y = line(0);
    BYTE* cb = line(1);
    BYTE* cr = line(2);
    if (m_layout.aH[1] == hMax) {
      SplitFull(pb, width, y, cb, cr);
    } else {
      SplitHalfChroma(pb, width, y, cb, cr);
    }
    return;
  }
  // Remaining layouts, one component at a time, with the same line mapping as above.
  for (int c = 0; c < comps; ++c) {
    const int v = m_layout.aV[c], h = m_layout.aH[c];
    if (r % vMax >= v) continue;
    BYTE* dst = m_aLines[c].Data() + static_cast<size_t>(r % vMax + v * (r / vMax)) * m_layout.LineWidth(c);
    const BYTE* src = pb + c;
    if (h == hMax) {
      for (DWORD x = 0; x < width; ++x) dst[x] = src[x * comps];
    } else if (h == 1 && hMax == 2) {
      for (DWORD x = 0; x < width; x += 2) dst[x >> 1] = src[x * comps];
    } else {
      // Keeps the first h of each group of hMax pixels without averaging: for h 2 of hMax 4,
      // pixels 4 and 5 go to samples 2 and 3, while 6 and 7 are dropped.
      for (DWORD x = 0; x < width; ++x) {
        const DWORD phase = x % static_cast<DWORD>(hMax);
        if (phase < static_cast<DWORD>(h)) dst[x / hMax * h + phase] = src[x * comps];
      }
    }
  }
}

void CJPEGEncodeTransform::TakePackedRows(const BYTE* pb) {
  // Rounded up, so a last partial group is still read in full: width 101 with hMax 2 gives 51
  // groups.
  const DWORD groups = (static_cast<DWORD>(m_kept.m_lWidth) + m_layout.hMax - 1) / m_layout.hMax;
  const int step = static_cast<int>(m_dwRowsInMcuRow) / m_layout.vMax;
  for (DWORD g = 0; g < groups; ++g) {
    for (int c = 0; c < m_layout.cComponents; ++c) {
      const int v = m_layout.aV[c], h = m_layout.aH[c];
      const DWORD lw = m_layout.LineWidth(c);
      BYTE* base = m_aLines[c].Data() + static_cast<size_t>(v * step) * lw + g * h;
      for (int j = 0; j < v; ++j) {
        for (int i = 0; i < h; ++i) base[j * lw + i] = *pb++;
      }
    }
  }
}

// Lines the last rows did not reach still hold samples of the previous MCU row, which would show
// up below the image if they were coded.
void CJPEGEncodeTransform::FillUnreachedLines() {
  const int vMax = m_layout.vMax;
  const int rows = static_cast<int>(m_dwRowsInMcuRow);
  for (int c = 0; c < m_layout.cComponents; ++c) {
    const int v = m_layout.aV[c];
    const DWORD lw = m_layout.LineWidth(c);
    for (int line = 0; line < m_layout.Lines(c); ++line) {
      const int row = vMax * (line / v) + line % v;  // the image row that line is taken from
      if (row >= rows) std::memset(m_aLines[c].Data() + static_cast<size_t>(line) * lw, m_abFill[c], lw);
    }
  }
}

bool CJPEGEncodeTransform::CodeMcus(BYTE* pbOut, DWORD cbCapacity, DWORD* pcbWritten) {
  m_coder.SetOutput(pbOut);
  const DWORD mcus = m_layout.dwMcusPerRow;
  // Resumes at the column where the last call stopped. Both callers make sure of room for one MCU,
  // so a call makes progress whenever columns are left.
  while (m_dwMcuColumn < mcus && cbCapacity - m_coder.Written() >= m_dwRoomPerMcu) {
    for (int c = 0; c < m_layout.cComponents; ++c) {
      const int h = m_layout.aH[c], v = m_layout.aV[c];
      const size_t lw = m_layout.LineWidth(c);
      // An MCU spans 8 * h samples of this component's lines.
      const BYTE* mcu = m_aLines[c].Data() + static_cast<size_t>(m_dwMcuColumn) * 8 * h;
      const int table = c == 0 ? 0 : 1;
      for (int by = 0; by < v; ++by) {
        int bx = 0;
        // Blocks must go out left to right, then top to bottom, within a component, the order a
        // decoder expects. The DC predictor is kept per component and carries on across MCU rows,
        // since there are no restart intervals.
        for (; bx + 1 < h; bx += 2) m_coder.EncodeBlockPair(mcu + 8 * by * lw + 8 * bx, lw, table, &m_aiPrevDc[c]);
        if (bx < h) m_coder.EncodeBlock(mcu + 8 * by * lw + 8 * bx, lw, table, &m_aiPrevDc[c]);
      }
    }
    ++m_dwMcuColumn;
  }
  *pcbWritten = m_coder.Written();
  // The ready flag stays set, which keeps TakeInput from overwriting lines that are still to be
  // coded.
  if (m_dwMcuColumn < mcus) return false;
  m_dwMcuColumn = 0;
  m_dwRowsInMcuRow = 0;
  m_bMcuRowReady = false;
  return true;
}

// Decides whether the height in the first header is wrong. With height 101 and packed pairs, 102
// rows arrive; the excess of 1 is below the 2 rows of a call, so the header stands. Taken row by
// row, the same excess would need a rewrite.
bool CJPEGEncodeTransform::HeightNeedsRewrite() const {
  if (m_lHeight < 0) return true;
  const DWORD height = static_cast<DWORD>(m_lHeight);
  if (m_dwRows < height) return true;
  // Packed input comes in whole groups of rows: a last group reaching past the height is padding.
  return m_dwRows - height >= RowsPerCall();
}

TransformStatus CJPEGEncodeTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                   DWORD* pdwNextInputPos, DWORD cbOutputCapacity,
                                                   BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (pcbConsumed == nullptr || pdwNextInputPos == nullptr || pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  // Calls after the end are harmless repeats: they produce nothing and report done again.
  if (m_phase == Phase::kFinished) return kStatusDone | kStatusWantsInput;
  if (m_phase != Phase::kStarted || pbOutput == nullptr) return kStatusFatal;

  if (!m_bSetUp && !Setup()) return kStatusFatal;
  // The header has a call to itself. Input offered with it is not consumed, so the caller must
  // offer the same rows again.
  if (!m_bNoHeader && !m_bHeaderWritten) {
    const DWORD cb = HeaderSize();
    if (cbOutputCapacity < cb) return kStatusFatal;
    WriteHeader(pbOutput);
    m_bHeaderWritten = true;
    *pcbProduced = cb;
    *pdwOutputPos = 0;
    m_dwOutputPos = cb;
    return kStatusWantsInput;
  }
  if (pbInput == nullptr) return EndOfInput(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  const TransformStatus result =
      TakeInput(cbInput, pbInput, pcbConsumed, cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
  *pdwNextInputPos = m_dwInputPos;
  return result;
}

TransformStatus CJPEGEncodeTransform::TakeInput(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                                DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                                DWORD* pdwOutputPos) {
  // Tested before a row is taken, so a too small output buffer fails without losing input.
  if (cbOutputCapacity < m_dwRoomPerMcu) return kStatusFatal;
  TransformStatus result = 0;
  // While an MCU row is still being coded, the input is left alone and the consumed count stays 0.
  if (!m_bMcuRowReady) {
    // Whole rows only, and no more than a baseline frame can count.
    const DWORD rows = RowsPerCall();
    const DWORD cb = Interleaved() ? m_layout.PackedBytes(m_kept.m_lWidth) : m_cbInputStrip;
    if (cbInput < cb || m_dwRows + rows > static_cast<DWORD>(kMaxDimension)) return kStatusFatal;
    if (Interleaved()) {
      TakePackedRows(pbInput);
    } else {
      TakeRow(pbInput);
    }
    m_dwRowsInMcuRow += rows;
    m_dwRows += rows;
    m_dwInputPos += cb;
    *pcbConsumed = cb;
    result = kStatusRowConsumed | kStatusRowProduced;
    // Nothing is coded until the MCU row is full, so most calls only buffer.
    if (m_dwRowsInMcuRow < static_cast<DWORD>(m_layout.McuHeight())) return result | kStatusWantsInput;
    m_bMcuRowReady = true;
  }
  DWORD cbWritten = 0;
  const bool complete = CodeMcus(pbOutput, cbOutputCapacity, &cbWritten);
  *pcbProduced = cbWritten;
  *pdwOutputPos = m_dwOutputPos;
  m_dwOutputPos += cbWritten;
  // Without kStatusWantsInput the MCU row is unfinished and the caller has to call again for the
  // rest of its output.
  return complete ? (result | kStatusWantsInput) : result;
}

TransformStatus CJPEGEncodeTransform::EndOfInput(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                                 DWORD* pdwOutputPos) {
  // A partly filled MCU row is padded once; the ready flag then sends the following calls straight
  // to the coding below.
  if (!m_bMcuRowReady && m_dwRowsInMcuRow != 0) {
    FillUnreachedLines();
    m_bMcuRowReady = true;
  }
  if (m_bMcuRowReady) {
    if (cbOutputCapacity < m_dwRoomPerMcu) return kStatusFatal;
    DWORD cbWritten = 0;
    CodeMcus(pbOutput, cbOutputCapacity, &cbWritten);
    *pcbProduced = cbWritten;
    *pdwOutputPos = m_dwOutputPos;
    m_dwOutputPos += cbWritten;
    return kStatusWantsInput;  // the next flush goes on from here
  }
  // Reached only when the MCU rows are coded. Without a header there is nothing to rewrite, and
  // the flag limits this to one call.
  if (!m_bNoHeader && !m_bHeaderRewritten && HeightNeedsRewrite()) {
    const DWORD cb = HeaderSize();
    if (cbOutputCapacity < cb) return kStatusFatal;
    // Set before writing, so that the header, and the DNL segment if there is one, carry the
    // counted rows. m_dwOutputPos is not advanced, because this block replaces bytes already
    // counted.
    m_lHeight = static_cast<LONG>(m_dwRows);
    m_bHeaderRewritten = true;
    WriteHeader(pbOutput);
    *pcbProduced = cb;
    *pdwOutputPos = 0;
    return kStatusWantsInput;
  }
  return Finish(cbOutputCapacity, pbOutput, pcbProduced, pdwOutputPos);
}

TransformStatus CJPEGEncodeTransform::Finish(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                                             DWORD* pdwOutputPos) {
  if (cbOutputCapacity < kFinishBytes) return kStatusFatal;
  m_coder.SetOutput(pbOutput);
  // Pending bits of the coder must come out before a marker can follow the coded data.
  m_coder.Flush();
  DWORD cb = m_coder.Written();
  if (m_bDnl) {
    // The height can still be unknown here when no header was written, as the rewrite is then
    // skipped; the counted rows serve instead.
    const DWORD rows = m_lHeight < 0 ? m_dwRows : static_cast<DWORD>(m_lHeight);
    // Length 4, then the line count high byte first: 300 rows give 1 and 44.
    const BYTE dnl[6] = {0xFF, JpegMarker::kDNL, 0, 4, static_cast<BYTE>(rows >> 8), static_cast<BYTE>(rows)};
    std::memcpy(pbOutput + cb, dnl, sizeof(dnl));
    cb += sizeof(dnl);
  }
  pbOutput[cb++] = 0xFF;
  pbOutput[cb++] = JpegMarker::kEOI;
  *pcbProduced = cb;
  *pdwOutputPos = m_dwOutputPos;
  m_dwOutputPos += cb;
  m_phase = Phase::kFinished;
  return kStatusDone | kStatusWantsInput;
}

}  // namespace ZuImagePipeline
