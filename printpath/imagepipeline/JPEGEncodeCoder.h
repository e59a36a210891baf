#pragma once
// The block coder of the JPEG encoder: forward DCT, quantisation and Huffman coding of 8 × 8 sample blocks into
// byte-stuffed entropy-coded data. Bits not yet forming a whole 32-bit word stay in the accumulator between
// calls, so the output area may change from one call to the next.
#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"
#include "printpath/imagepipeline/JPEGTables.h"

namespace ZuImagePipeline {

// Code and length of every symbol of one Huffman table (length 0: no code).
struct JpegHuffmanCodes {
  uint32_t adwCode[256];
  BYTE abLength[256];
};

// Canonical codes from counts and symbols; false for a table whose counts overflow the code space.
bool BuildJpegHuffmanCodes(const JpegHuffmanDefinition& def, JpegHuffmanCodes* pCodes);

// A quantisation table on sixteen-bit lanes, natural order: multipliers below 2^15 in aiLow, others as 2^15 (all
// ones in aiWhole) plus aiLow. Not usable for tables outside those ranges.
struct alignas(16) JpegQuant16 {
  int16_t aiLow[64];
  int16_t aiWhole[64];
  int16_t aiThreshold[64];
  bool bUsable;
};
JpegQuant16 MakeJpegQuant16(const int32_t aiMultiplier[64], const int32_t aiThreshold[64]);

// The forward DCT and quantisation of one block (multipliers and thresholds in natural order, q made from them):
// the AC terms in zigzag order, bit k of *pqwMask set for a non-zero term k, and the DC coefficient returned. The
// same values as JpegForwardDct() then JpegQuantise(), in one pass on sixteen-bit lanes where the processor allows.
int32_t JpegForwardDctQuantise(const BYTE* pb, size_t dwStride, const JpegQuant16& q, const int32_t aiMultiplier[64],
                               const int32_t aiThreshold[64], int16_t aiZigzag[64], uint64_t* pqwMask);

// Two horizontally adjacent blocks (pb and pb + 8) at once: each block's result as JpegForwardDctQuantise() gives it.
void JpegForwardDctQuantisePair(const BYTE* pb, size_t dwStride, const JpegQuant16& q, const int32_t aiMultiplier[64],
                                const int32_t aiThreshold[64], int16_t aiZigzag[2][64], uint64_t aqwMask[2],
                                int32_t aiDc[2]);

class CJPEGEncodeCoder {
 public:
  // Most bytes one block can add to the output, byte stuffing included, plus what the accumulator may flush.
  static constexpr DWORD kMaxBlockBytes = 2 * 212;
  static constexpr DWORD kMaxFlushBytes = 16;

  // Multipliers and thresholds of quantisation table t (0 luminance, 1 chrominance) from its zigzag entries.
  void SetQuantTable(int t, const BYTE abZigzag[64]);
  void SetHuffmanTables(int t, const JpegHuffmanCodes* pDc, const JpegHuffmanCodes* pAc) {
    m_apDc[t] = pDc;
    m_apAc[t] = pAc;
  }
  void SetEobAfterEveryBlock(bool b) { m_bEobAlways = b; }

  // Where the next bytes go; Written() counts from here.
  void SetOutput(BYTE* pb) { m_pbOut = m_pbStart = pb; }
  DWORD Written() const { return static_cast<DWORD>(m_pbOut - m_pbStart); }

  // Codes the block whose top-left sample is at pb (lines dwStride apart) with table set t.
  void EncodeBlock(const BYTE* pb, size_t dwStride, int t, int* piPrevDc);
  // The same for the block at pb and the one right of it, in that order (their transforms run together).
  void EncodeBlockPair(const BYTE* pb, size_t dwStride, int t, int* piPrevDc);
  // Pads with 1 bits to a byte boundary and writes every bit held.
  void Flush();

 private:
  void Put(uint32_t dwBits, int cBits);
  // Huffman codes one block's quantised terms.
  void CodeBlock(int t, int32_t dcCoef, const int16_t zz[64], uint64_t mask, int* piPrevDc);

  int32_t m_aiMultiplier[2][64] = {};  // zigzag order
  int32_t m_aiMultiplierNatural[2][64] = {};
  int32_t m_aiThresholdNatural[2][64] = {};
  JpegQuant16 m_aQuant16[2] = {};
  const JpegHuffmanCodes* m_apDc[2] = {};
  const JpegHuffmanCodes* m_apAc[2] = {};
  bool m_bEobAlways = false;

  uint64_t m_qwAcc = 0;
  int m_cBits = 0;
  BYTE* m_pbOut = nullptr;
  BYTE* m_pbStart = nullptr;
};

// The forward DCT of one block, rows then columns (exposed for tests): samples minus 128 in, coefficients carrying
// the scale 8 a(u) a(v) out, natural order.
void JpegForwardDct(const BYTE* pb, size_t dwStride, int32_t aiOut[64]);
// The same one lane at a time: the reference the vector form must match.
void JpegForwardDctScalar(const BYTE* pb, size_t dwStride, int32_t aiOut[64]);

// Quantisation of the AC terms (exposed for tests): coefficients, multipliers and thresholds in natural order,
// magnitudes rounded and limited to what the AC tables code, zigzag order out with a zero DC term.
void JpegQuantise(const int32_t aiCoef[64], const int32_t aiMultiplier[64], const int32_t aiThreshold[64],
                  int16_t aiZigzag[64]);
// The same one coefficient at a time: the reference the vector form must match.
void JpegQuantiseScalar(const int32_t aiCoef[64], const int32_t aiMultiplier[64], const int32_t aiThreshold[64],
                        int16_t aiZigzag[64]);

}  // namespace ZuImagePipeline
