#pragma once
// The block decoder of the JPEG decoder: Huffman decoding tables, the bit reader over entropy-coded data (byte
// stuffing, markers, the end of the bytes given), dequantisation and the inverse DCT into sample lines.
#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

// One Huffman decoding table: codes up to the lookup length are found directly, longer ones by their
// left-aligned 16-bit limits.
struct JpegHuffmanDecodeTable {
  static constexpr int kDcLookupBits = 9;
  static constexpr int kAcLookupBits = 12;
  static constexpr int kFastBits = 10;

  bool bDefined = false;
  int cLookupBits = kAcLookupBits;
  uint16_t awLookup[1 << kAcLookupBits] = {};  // (length << 8) | symbol; 0: a longer code or none
  // Codes whose code and value bits both fit in kFastBits: the value, extended (upper 16 bits), the run (bits 5..8),
  // for AC an end-of-block or sixteen-zeros flag (bit 9) and the length of an end-of-block code that follows a
  // coefficient within the probe (bits 10..13, 0: none), and the bits used (bits 0..4; 0 sends the decoder the long
  // way).
  uint32_t adwFast[1 << kFastBits] = {};
  uint32_t adwLimit[18] = {};                  // per length: first left-aligned code beyond it
  int aiOffset[17] = {};                       // per length: symbol index minus first code
  BYTE abSymbols[256] = {};

  // From counts by length 1..16 and cSymbols symbols; false (table unchanged) when the counts exceed 256 or
  // overflow the code space.
  bool Build(const BYTE abCounts[16], const BYTE* pbSymbols, int cSymbols, bool bAc);
};

// Reads entropy-coded bits most significant first. A marker or the end of the bytes given stops it; it then
// supplies zero bits, and reports when a block needed them.
class CJpegBitReader {
 public:
  // The bytes of this call. Zero bits supplied at the end of the previous call's bytes are withdrawn.
  void Begin(const BYTE* pb, const BYTE* pbEnd);
  // Drops every bit held (after a restart marker, or to look at what follows the data).
  void Reset();

  const BYTE* Position() const { return m_p; }
  void SetPosition(const BYTE* p) { m_p = p; }
  const BYTE* End() const { return m_pEnd; }

  void Refill() {
    if (m_cBits <= 56) RefillSlow();
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(m_qwAcc >> (64 - n)); }
  void Skip(int n) {
    m_qwAcc <<= n;
    m_cBits -= n;
  }
  uint32_t Bits(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  int BitsHeld() const { return m_cBits; }
  // Tops up bits held elsewhere (qwAcc clear below its cBits) from eight bytes without stuffing or a marker; false,
  // with nothing changed, where the bytes need the byte-at-a-time path.
  bool RefillFast(uint64_t& qwAcc, int& cBits) {
    if (m_bStuck || m_pEnd - m_p < 8) return false;
    uint64_t w;
    __builtin_memcpy(&w, m_p, 8);
    w = __builtin_bswap64(w);
    const uint64_t inv = ~w;
    if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0) return false;  // a 0xFF byte
    const int k = (63 - cBits) >> 3;
    qwAcc |= w >> cBits;
    cBits += 8 * k;
    m_p += k;
    qwAcc &= ~(~0ull >> cBits);
    return true;
  }
  // The bits held, for a decoder that keeps them in registers for a while and gives them back.
  uint64_t Accumulator() const { return m_qwAcc; }
  void SetHeld(uint64_t qwAcc, int cBits) {
    m_qwAcc = qwAcc;
    m_cBits = cBits;
  }

  // True when bits past the data were used.
  bool Overrun() const { return m_bOverrun || m_cBits < m_cVirtual; }
  // A marker stopped the reader and only the padding of the last byte remains; *pbCode is its code and *ppbCode
  // where that code byte lies. False while data remains or the bytes given end first.
  bool AtMarker(BYTE* pbCode, const BYTE** ppbCode);
  // Drops the bits held and searches the bytes given for the next marker; false when they end first.
  bool SkipToMarker(BYTE* pbCode, const BYTE** ppbCode);
  // The bytes given ended before the data did (as opposed to a marker).
  bool Exhausted() const { return m_bExhausted; }

 private:
  void RefillSlow();

  const BYTE* m_p = nullptr;
  const BYTE* m_pEnd = nullptr;
  uint64_t m_qwAcc = 0;
  int m_cBits = 0;
  int m_cVirtual = 0;  // zero bits at the bottom of those held that stand for no data
  bool m_bStuck = false;
  bool m_bMarker = false;
  bool m_bExhausted = false;
  bool m_bOverrun = false;
};

// The parts of one component's scan that a block needs.
struct JpegBlockTables {
  const JpegHuffmanDecodeTable* pDc;
  const JpegHuffmanDecodeTable* pAc;
  const int32_t* piMultipliers;  // 64, zigzag order
};

enum class JpegBlockResult { kOk, kBadCode, kBadCoefficients };

// Coefficients of the block being decoded; all zero between blocks, so that only what a block wrote is cleared.
struct JpegBlockWorkspace {
  int32_t aiCoef[64] = {};
};

// Decodes one block and writes its 8 × 8 samples at pbOut (lines dwStride apart). bEobAfter63 expects an EOB
// even after coefficient 63; bClipLightness redistributes the clipped lightness of colour-fax images.
JpegBlockResult DecodeJpegBlock(CJpegBitReader& reader, const JpegBlockTables& tables, int32_t* piPredictor,
                                bool bEobAfter63, bool bClipLightness, JpegBlockWorkspace& ws, BYTE* pbOut,
                                size_t dwStride);

// One block of an MCU: its component's tables and predictor, where its samples go in MCU column 0, and how far
// that moves a column.
struct JpegMcuBlock {
  const JpegBlockTables* pTables;
  int32_t* piPredictor;
  BYTE* pbOut;
  size_t dwStride;
  size_t dwColumnStep;
  bool bClipLightness;
};

// The blocks of MCU column dwColumn in turn, as DecodeJpegBlock decodes each, the reader's bits held throughout;
// the first result other than kOk ends it.
JpegBlockResult DecodeJpegMcu(CJpegBitReader& reader, const JpegMcuBlock* pBlocks, int cBlocks, DWORD dwColumn,
                              bool bEobAfter63, JpegBlockWorkspace& ws);

// Dequantisation multipliers of 64 zigzag quantisation values.
void JpegDequantMultipliers(const BYTE abZigzag[64], int32_t aiOut[64]);

// The inverse DCT (columns, then rows) of dequantised coefficients in natural order, giving unclamped sample
// values (exposed for tests).
void JpegInverseDct(const int32_t aiCoef[64], int32_t aiOut[64]);
// The same, clamped to 0..255 and stored as 8 lines dwStride apart. bLowRows, bLowCols: the caller knows that only
// rows, or columns, 0..3 hold coefficients (the result is the same, sooner).
void JpegInverseDctStore(const int32_t aiCoef[64], BYTE* pbOut, size_t dwStride, bool bLowRows = false,
                         bool bLowCols = false);
// The same one lane at a time: the reference the vector form must match.
void JpegInverseDctStoreScalar(const int32_t aiCoef[64], BYTE* pbOut, size_t dwStride);

// The lightness clipping of colour-fax blocks: clamps 64 values to 0..255 and spends the clipped excess and
// shortfall on the near-white and near-black pixels.
void JpegClipLightness(const int32_t aiValues[64], BYTE abOut[64]);

// A row of 4:2:0 or 4:2:2 samples with the components interleaved, each chrominance sample given to two pixels.
void JpegInterleaveHalfChroma(const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr, DWORD dwWidth, BYTE* pbOut);
// The same without vector instructions: the reference the vector form must match.
void JpegInterleaveHalfChromaScalar(const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr, DWORD dwWidth, BYTE* pbOut);

}  // namespace ZuImagePipeline
