/*
 * Turns 8 × 8 blocks of 8-bit samples into Huffman-coded, byte-stuffed JPEG data. EncodeBlock()
 * and EncodeBlockPair() skip the transform for flat blocks; otherwise a forward DCT with
 * quantisation hands CodeBlock() an unquantised DC coefficient, zigzag AC terms and a mask of the
 * non-zero ones. CodeBlock() sends codes through a bit accumulator that the coder keeps between
 * calls, and Flush() empties it at the end. The scalar, SSSE3 and AVX2 routes are picked at run
 * time and must agree value for value. Both tables and the output pointer must be set before the
 * first block, and the caller must provide enough output room.
 */
#include "printpath/imagepipeline/JPEGEncodeCoder.h"

#include <cmath>
#include <cstring>

#include "printpath/imagepipeline/JPEGSimd.h"

namespace ZuImagePipeline {

namespace {

// The flow graph's four constants in 2.14 fixed point: cos(π/4), the odd-part rotation terms.
constexpr int32_t kC4 = 11585;    // 0.707106781
constexpr int32_t kC6 = 6270;     // 0.382683433
constexpr int32_t kC2mC6 = 8867;  // 0.541196100
constexpr int32_t kC2pC6 = 21406; // 1.306562965

// Adding 8192, half of 2^14, makes the shift round to nearest: Mul(100, kC4) is (1158500 + 8192)
// >> 14 = 71. The cast to sixteen bits mirrors the lane width of the vector forms and keeps the
// product within 32 bits.
inline int32_t Mul(int32_t x, int32_t c) { return (static_cast<int16_t>(x) * c + 8192) >> 14; }

// One 8-point pass of the flow graph; in and out may be strided.
inline void Fdct8(int32_t d0, int32_t d1, int32_t d2, int32_t d3, int32_t d4, int32_t d5, int32_t d6, int32_t d7,
                  int32_t* out, int step) {
  // Mirrored inputs are paired: the sums t0 to t3 feed the even outputs, the differences t4 to t7
  // the odd ones.
  const int32_t t0 = d0 + d7, t7 = d0 - d7;
  const int32_t t1 = d1 + d6, t6 = d1 - d6;
  const int32_t t2 = d2 + d5, t5 = d2 - d5;
  const int32_t t3 = d3 + d4, t4 = d3 - d4;

  const int32_t e10 = t0 + t3, e13 = t0 - t3;
  const int32_t e11 = t1 + t2, e12 = t1 - t2;
  out[0] = e10 + e11;
  out[4 * step] = e10 - e11;
  const int32_t z1 = Mul(e12 + e13, kC4);
  out[2 * step] = e13 + z1;
  out[6 * step] = e13 - z1;

  const int32_t o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
  // z5 is shared by z2 and z4, so the rotation of o10 and o12 takes three multiplications instead
  // of four.
  const int32_t z5 = Mul(o10 - o12, kC6);
  const int32_t z2 = Mul(o10, kC2mC6) + z5;
  const int32_t z4 = Mul(o12, kC2pC6) + z5;
  const int32_t z3 = Mul(o11, kC4);
  const int32_t z11 = t7 + z3, z13 = t7 - z3;
  out[5 * step] = z13 + z2;
  out[3 * step] = z13 - z2;
  out[1 * step] = z11 + z4;
  out[7 * step] = z11 - z4;
}


#if defined(__x86_64__)
// Lets one function use SSSE3 while the rest of the file is built for the baseline processor. Such
// a function may run only after a run-time check for the feature.
#define ZU_SSSE3 __attribute__((target("ssse3")))

// On 8-bit samples no value of either pass leaves 16 bits (the largest, bounded by intervals, is 21930), so the flow
// graph runs on sixteen-bit lanes and gives the scalar form's values. Mul() becomes a rounding high multiply:
// (x 2c + 2^14) >> 15 is (x c + 2^13) >> 14; for 2c beyond 16 bits, c = 2^14 + c' and Mul(x) = x + Mul'(x).
ZU_SSSE3 inline __m128i MulSsse3(__m128i x, int32_t c) {
  // Doubled, kC4, kC6 and kC2mC6 fit a signed lane (23170, 12540, 17734). kC2pC6 gives 42812,
  // which does not, so it takes the second form: x plus a multiply by 2 (21406 - 16384) = 10044.
  if (2 * c <= 32767) return _mm_mulhrs_epi16(x, _mm_set1_epi16(static_cast<int16_t>(2 * c)));
  return _mm_add_epi16(x, _mm_mulhrs_epi16(x, _mm_set1_epi16(static_cast<int16_t>(2 * (c - 16384)))));
}

// Fdct8() on eight lanes at once: d[i] holds input i of every lane, out[k] output k.
ZU_SSSE3 inline void Fdct8Ssse3(const __m128i d[8], __m128i out[8]) {
  const __m128i t0 = _mm_add_epi16(d[0], d[7]), t7 = _mm_sub_epi16(d[0], d[7]);
  const __m128i t1 = _mm_add_epi16(d[1], d[6]), t6 = _mm_sub_epi16(d[1], d[6]);
  const __m128i t2 = _mm_add_epi16(d[2], d[5]), t5 = _mm_sub_epi16(d[2], d[5]);
  const __m128i t3 = _mm_add_epi16(d[3], d[4]), t4 = _mm_sub_epi16(d[3], d[4]);

  const __m128i e10 = _mm_add_epi16(t0, t3), e13 = _mm_sub_epi16(t0, t3);
  const __m128i e11 = _mm_add_epi16(t1, t2), e12 = _mm_sub_epi16(t1, t2);
  out[0] = _mm_add_epi16(e10, e11);
  out[4] = _mm_sub_epi16(e10, e11);
  const __m128i z1 = MulSsse3(_mm_add_epi16(e12, e13), kC4);
  out[2] = _mm_add_epi16(e13, z1);
  out[6] = _mm_sub_epi16(e13, z1);

  const __m128i o10 = _mm_add_epi16(t4, t5), o11 = _mm_add_epi16(t5, t6), o12 = _mm_add_epi16(t6, t7);
  const __m128i z5 = MulSsse3(_mm_sub_epi16(o10, o12), kC6);
  const __m128i z2 = _mm_add_epi16(MulSsse3(o10, kC2mC6), z5);
  const __m128i z4 = _mm_add_epi16(MulSsse3(o12, kC2pC6), z5);
  const __m128i z3 = MulSsse3(o11, kC4);
  const __m128i z11 = _mm_add_epi16(t7, z3), z13 = _mm_sub_epi16(t7, z3);
  out[5] = _mm_add_epi16(z13, z2);
  out[3] = _mm_sub_epi16(z13, z2);
  out[1] = _mm_add_epi16(z11, z4);
  out[7] = _mm_sub_epi16(z11, z4);
}

// The scalar passes with the lanes running along the other axis: rows are transposed so that a pass runs down
// eight lines at once, and back.
ZU_SSSE3 void ForwardDctSsse3(const BYTE* pb, size_t dwStride, int32_t aiOut[64]) {
  const __m128i bias = _mm_set1_epi16(128), zero = _mm_setzero_si128();
  __m128i r[8], o[8];
  for (int y = 0; y < 8; ++y) {
    // Loads exactly eight bytes, so nothing to the right of the block is read. Interleaving with
    // zero then widens the samples unsigned before the bias brings them to -128..127.
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + y * dwStride));
    r[y] = _mm_sub_epi16(_mm_unpacklo_epi8(row, zero), bias);
  }
  jpegsimd::Transpose8x8Epi16(r);
  Fdct8Ssse3(r, o);  // o[u], lane y: the row pass
  jpegsimd::Transpose8x8Epi16(o);
  Fdct8Ssse3(o, r);  // r[v], lane u: the column pass
  for (int v = 0; v < 8; ++v) {
    // The shift yields 0 or -1 per lane. Interleaved as the upper half of each pair, it
    // sign-extends the sixteen-bit coefficients to the 32-bit output.
    const __m128i sign = _mm_srai_epi16(r[v], 15);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aiOut + 8 * v), _mm_unpacklo_epi16(r[v], sign));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aiOut + 8 * v + 4), _mm_unpackhi_epi16(r[v], sign));
  }
}
#define ZU_HAVE_SSSE3_DCT 1
#endif

// Zero is handled apart because __builtin_clz(0) is undefined. For example, 5 gives 3 and 1023
// gives 10.
inline int BitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

// Bit k set when zz[k] is not zero.
inline uint64_t NonZeroMask(const int16_t zz[64]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + 16 * i + 8));
    // The compares give all-ones lanes where a term is zero, and the signed pack narrows them to
    // bytes in order, a before b. Movemask then yields one bit per term; it is inverted, and cut
    // to sixteen bits so that the upper ones of the inverted int do not spill into later groups.
    const __m128i eq = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(eq))) << (16 * i);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(zz[k] != 0) << k;
  return mask;
#endif
}

// Inverting turns an 0xFF byte into zero, and the rest is the usual test for a zero byte in a
// word. For w = 0x12FF3456, inv is 0xED00CBA9 and the expression gives 0x00800000.
inline bool HasFFByte(uint32_t w) {
  const uint32_t inv = ~w;
  return ((inv - 0x01010101u) & ~inv & 0x80808080u) != 0;
}

}  // namespace

bool BuildJpegHuffmanCodes(const JpegHuffmanDefinition& def, JpegHuffmanCodes* pCodes) {
  // Clearing first gives symbols absent from the table length 0. When false is returned, the codes
  // assigned up to then remain in *pCodes.
  std::memset(pCodes, 0, sizeof(*pCodes));
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < def.abCounts[len - 1]; ++i) {
      // Stops when the counts ask for more symbols than are supplied, or when no code of this
      // length is left: len bits hold only 2^len codes.
      if (k >= def.cSymbols || code >= (1u << len)) return false;
      const BYTE sym = def.pbSymbols[k++];
      pCodes->adwCode[sym] = code++;
      pCodes->abLength[sym] = static_cast<BYTE>(len);
    }
    // Moving to the next length appends a zero bit to the next free code. With two codes of length
    // 2 (00 and 01), code is 2 here and becomes 4, so the first code of length 3 is 100.
    code <<= 1;
  }
  return true;
}

void JpegForwardDctScalar(const BYTE* pb, size_t dwStride, int32_t aiOut[64]) {
  int32_t tmp[64];
  for (int y = 0; y < 8; ++y) {
    const BYTE* p = pb + y * dwStride;
    Fdct8(p[0] - 128, p[1] - 128, p[2] - 128, p[3] - 128, p[4] - 128, p[5] - 128, p[6] - 128, p[7] - 128,
          tmp + 8 * y, 1);
  }
  // The column pass reads every eighth value of tmp and writes with step 8, so output v of column
  // x lands at aiOut[8 v + x].
  for (int x = 0; x < 8; ++x) {
    const int32_t* c = tmp + x;
    Fdct8(c[0], c[8], c[16], c[24], c[32], c[40], c[48], c[56], aiOut + x, 8);
  }
}

void JpegForwardDct(const BYTE* pb, size_t dwStride, int32_t aiOut[64]) {
#if defined(ZU_HAVE_SSSE3_DCT)
  // The processor is asked once, on the first call, and the answer is kept for later ones.
  static const bool bSsse3 = __builtin_cpu_supports("ssse3");
  if (bSsse3) {
    ForwardDctSsse3(pb, dwStride, aiOut);
    return;
  }
#endif
  JpegForwardDctScalar(pb, dwStride, aiOut);
}

void JpegQuantiseScalar(const int32_t aiCoef[64], const int32_t aiMultiplier[64], const int32_t aiThreshold[64],
                        int16_t aiZigzag[64]) {
  // CodeBlock() quantises the DC coefficient itself from the unrounded value, so its slot stays
  // zero here and never counts as an AC term.
  aiZigzag[0] = 0;
  for (int k = 1; k < 64; ++k) {
    const int n = kJpegNaturalOrder[k];
    const int32_t c = aiCoef[n];
    // Working on the magnitude makes rounding symmetric about zero. With multiplier 2048, a
    // coefficient of 100 gives (204800 + 16384) >> 15 = 6, and -100 gives -6.
    const int32_t a = c < 0 ? -c : c;
    int32_t v = (a * aiMultiplier[n] + 16384) >> 15;
    // Decides the exact half: with multiplier 2048 and threshold 8, a magnitude of 8 would round
    // up to 1 but is set to 0, while 9 gives 1.
    v = a > aiThreshold[n] ? v : 0;
    v = v > 1023 ? 1023 : v;  // the largest magnitude the AC tables can code
    aiZigzag[k] = static_cast<int16_t>(c < 0 ? -v : v);
  }
}

#if defined(ZU_JPEG_AVX2)
namespace {

// Byte shuffles that gather zigzag order from rows of natural order: group g (zigzag terms 8g..8g+7) is the
// union of aab[g][r] applied to row r, for the rows r of kRowsUsed[g].
constexpr BYTE kRowsUsed[8] = {0x07, 0x1F, 0x7E, 0x0F, 0xF0, 0x7E, 0xF8, 0xE0};

// Masks for the byte shuffle, built from kJpegNaturalOrder. An index byte of 0x80 makes the
// shuffle write zero, so the shuffled rows can be joined with OR. The alignment is required by the
// aligned loads that read the masks.
struct ZigzagShuffles {
  alignas(16) BYTE aab[8][8][16];
  ZigzagShuffles() {
    for (int g = 0; g < 8; ++g) {
      for (int r = 0; r < 8; ++r) {
        for (int j = 0; j < 8; ++j) {
          const int n = kJpegNaturalOrder[8 * g + j];
          const bool here = n / 8 == r;
          // A sixteen-bit term moves as two bytes. If slot j = 2 of group 0 wants natural position
          // 8, that is row 1, column 0, so bytes 4 and 5 of the mask for row 1 hold 0 and 1.
          aab[g][r][2 * j] = here ? static_cast<BYTE>(2 * (n % 8)) : 0x80;
          aab[g][r][2 * j + 1] = here ? static_cast<BYTE>(2 * (n % 8) + 1) : 0x80;
        }
      }
    }
  }
};

// Eight coefficients a step in natural order, then shuffled into zigzag order.
__attribute__((target("avx2"))) void QuantiseAvx2(const int32_t aiCoef[64], const int32_t aiMultiplier[64],
                                                  const int32_t aiThreshold[64], int16_t aiZigzag[64]) {
  static const ZigzagShuffles shuffles;
  __m128i rows[8];
  const __m256i half = _mm256_set1_epi32(16384), largest = _mm256_set1_epi32(1023);
  for (int i = 0; i < 64; i += 16) {
    __m256i v[2];
    for (int h = 0; h < 2; ++h) {
      const int at = i + 8 * h;
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aiCoef + at));
      const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aiMultiplier + at));
      const __m256i thr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aiThreshold + at));
      const __m256i a = _mm256_abs_epi32(c);
      __m256i q = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, m), half), 15);
      q = _mm256_and_si256(q, _mm256_cmpgt_epi32(a, thr));
      // The limit is applied to the magnitude before the sign returns, so it works for both signs.
      v[h] = _mm256_sign_epi32(_mm256_min_epi32(q, largest), c);
    }
    // The pack works within 128-bit halves and leaves the quadwords as v[0] low, v[1] low, v[0]
    // high, v[1] high. 0xD8 swaps the middle two, giving two complete rows in order. Values are at
    // most 1023 in magnitude, so the pack does not saturate.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v[0], v[1]), 0xD8);
    rows[i / 8] = _mm256_castsi256_si128(packed);
    rows[i / 8 + 1] = _mm256_extracti128_si256(packed, 1);
  }
  rows[0] = _mm_insert_epi16(rows[0], 0, 0);  // the DC term is coded apart
#pragma GCC unroll 8
  for (int g = 0; g < 8; ++g) {
    __m128i out = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) {
      // A row left out supplies no term to this group; its mask holds only 0x80 and would add
      // nothing but zeros.
      if ((kRowsUsed[g] >> r & 1) == 0) continue;
      const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.aab[g][r]));
      out = _mm_or_si128(out, _mm_shuffle_epi8(rows[r], mask));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aiZigzag + 8 * g), out);
  }
}

}  // namespace
#endif

void JpegQuantise(const int32_t aiCoef[64], const int32_t aiMultiplier[64], const int32_t aiThreshold[64],
                  int16_t aiZigzag[64]) {
#if defined(ZU_JPEG_AVX2)
  if (jpegsimd::HasAvx2()) {
    QuantiseAvx2(aiCoef, aiMultiplier, aiThreshold, aiZigzag);
    return;
  }
#endif
  JpegQuantiseScalar(aiCoef, aiMultiplier, aiThreshold, aiZigzag);
}

JpegQuant16 MakeJpegQuant16(const int32_t aiMultiplier[64], const int32_t aiThreshold[64]) {
  JpegQuant16 q;
  q.bUsable = true;
  for (int n = 0; n < 64; ++n) {
    const int32_t m = aiMultiplier[n];
    // Splits the multiplier so that it fits a signed lane: 40000 is stored as 7232 with aiWhole
    // -1, while 20000 stays whole with aiWhole 0.
    q.aiLow[n] = static_cast<int16_t>(m >= 32768 ? m - 32768 : m);
    q.aiWhole[n] = static_cast<int16_t>(m >= 32768 ? -1 : 0);
    q.aiThreshold[n] = static_cast<int16_t>(aiThreshold[n]);
    // One entry out of range rules out the whole table, since the casts above would have cut its
    // value. The callers then take the 32-bit route with the original arrays.
    q.bUsable = q.bUsable && m >= 0 && m < 65536 && aiThreshold[n] >= 0 && aiThreshold[n] <= 32767;
  }
  return q;
}

#if defined(ZU_HAVE_SSSE3_DCT)
namespace {

// The forward DCT's sixteen-bit rows quantised where they are: (a m + 2^14) >> 15 is a rounding high multiply
// by m, or a plus one by m - 2^15 for m from 2^15 up; the DCT's values (at most 21930) keep every step within
// 16 bits. Then zigzag order by byte shuffles, and the mask of non-zero terms.
ZU_SSSE3 int32_t ForwardDctQuantiseSsse3(const BYTE* pb, size_t dwStride, const JpegQuant16& q, int16_t aiZigzag[64],
                                         uint64_t* pqwMask) {
  static const ZigzagShuffles shuffles;
  const __m128i bias = _mm_set1_epi16(128), zero = _mm_setzero_si128();
  __m128i r[8], o[8];
  for (int y = 0; y < 8; ++y) {
    const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + y * dwStride));
    r[y] = _mm_sub_epi16(_mm_unpacklo_epi8(row, zero), bias);
  }
  jpegsimd::Transpose8x8Epi16(r);
  Fdct8Ssse3(r, o);
  jpegsimd::Transpose8x8Epi16(o);
  Fdct8Ssse3(o, r);  // r[v], lane u: coefficient (u, v)
  // Must be read before the loop below overwrites r[0] with quantised values. The cast keeps lane
  // 0 with its sign and drops lane 1, which comes along in the 32-bit move.
  const int32_t dc = static_cast<int16_t>(_mm_cvtsi128_si32(r[0]));
  const __m128i largest = _mm_set1_epi16(1023);
  for (int v = 0; v < 8; ++v) {
    const __m128i a = _mm_abs_epi16(r[v]);
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(q.aiLow + 8 * v));
    const __m128i whole = _mm_load_si128(reinterpret_cast<const __m128i*>(q.aiWhole + 8 * v));
    const __m128i thr = _mm_load_si128(reinterpret_cast<const __m128i*>(q.aiThreshold + 8 * v));
    // With whole all ones the AND adds a itself, which stands for the 2^15 taken out of the
    // multiplier. For a = 100 and m = 40000: 22 + 100 = 122, the same as (4000000 + 16384) >> 15.
    __m128i m = _mm_add_epi16(_mm_mulhrs_epi16(a, low), _mm_and_si128(a, whole));
    m = _mm_and_si128(m, _mm_cmpgt_epi16(a, thr));
    r[v] = _mm_sign_epi16(_mm_min_epi16(m, largest), r[v]);
  }
  r[0] = _mm_insert_epi16(r[0], 0, 0);  // the DC term is coded apart
  __m128i groups[8];
#pragma GCC unroll 8
  for (int g = 0; g < 8; ++g) {
    __m128i out = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int row = 0; row < 8; ++row) {
      if ((kRowsUsed[g] >> row & 1) == 0) continue;
      const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.aab[g][row]));
      out = _mm_or_si128(out, _mm_shuffle_epi8(r[row], mask));
    }
    groups[g] = out;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(aiZigzag + 8 * g), out);
  }
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    // Works as NonZeroMask() does, but on the groups still in registers. Bit 0 comes out clear
    // because the DC lane was zeroed before the shuffle.
    const __m128i eq = _mm_packs_epi16(_mm_cmpeq_epi16(groups[2 * i], zero), _mm_cmpeq_epi16(groups[2 * i + 1], zero));
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(eq))) << (16 * i);
  }
  *pqwMask = mask;
  return dc;
}

}  // namespace
#endif

#if defined(ZU_HAVE_SSSE3_DCT) && defined(ZU_JPEG_AVX2)
namespace {

#define ZU_AVX2_16 __attribute__((target("avx2")))

// The same choice between two forms as in MulSsse3(), so both widths round alike.
ZU_AVX2_16 inline __m256i MulAvx2x16(__m256i x, int32_t c) {
  if (2 * c <= 32767) return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(static_cast<int16_t>(2 * c)));
  return _mm256_add_epi16(x, _mm256_mulhrs_epi16(x, _mm256_set1_epi16(static_cast<int16_t>(2 * (c - 16384)))));
}

// Fdct8Ssse3() on both halves.
ZU_AVX2_16 inline void Fdct8Avx2x16(const __m256i d[8], __m256i out[8]) {
  const __m256i t0 = _mm256_add_epi16(d[0], d[7]), t7 = _mm256_sub_epi16(d[0], d[7]);
  const __m256i t1 = _mm256_add_epi16(d[1], d[6]), t6 = _mm256_sub_epi16(d[1], d[6]);
  const __m256i t2 = _mm256_add_epi16(d[2], d[5]), t5 = _mm256_sub_epi16(d[2], d[5]);
  const __m256i t3 = _mm256_add_epi16(d[3], d[4]), t4 = _mm256_sub_epi16(d[3], d[4]);

  const __m256i e10 = _mm256_add_epi16(t0, t3), e13 = _mm256_sub_epi16(t0, t3);
  const __m256i e11 = _mm256_add_epi16(t1, t2), e12 = _mm256_sub_epi16(t1, t2);
  out[0] = _mm256_add_epi16(e10, e11);
  out[4] = _mm256_sub_epi16(e10, e11);
  const __m256i z1 = MulAvx2x16(_mm256_add_epi16(e12, e13), kC4);
  out[2] = _mm256_add_epi16(e13, z1);
  out[6] = _mm256_sub_epi16(e13, z1);

  const __m256i o10 = _mm256_add_epi16(t4, t5), o11 = _mm256_add_epi16(t5, t6), o12 = _mm256_add_epi16(t6, t7);
  const __m256i z5 = MulAvx2x16(_mm256_sub_epi16(o10, o12), kC6);
  const __m256i z2 = _mm256_add_epi16(MulAvx2x16(o10, kC2mC6), z5);
  const __m256i z4 = _mm256_add_epi16(MulAvx2x16(o12, kC2pC6), z5);
  const __m256i z3 = MulAvx2x16(o11, kC4);
  const __m256i z11 = _mm256_add_epi16(t7, z3), z13 = _mm256_sub_epi16(t7, z3);
  out[5] = _mm256_add_epi16(z13, z2);
  out[3] = _mm256_sub_epi16(z13, z2);
  out[1] = _mm256_add_epi16(z11, z4);
  out[7] = _mm256_sub_epi16(z11, z4);
}

// Repeats one row of a table in both halves so that the two blocks are quantised alike. p must be
// 16-byte aligned, which the alignment of JpegQuant16 and steps of eight entries ensure.
ZU_AVX2_16 inline __m256i Both(const int16_t* p) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

// ForwardDctQuantiseSsse3() on the block at pb and the one right of it, one in each 128-bit half.
ZU_AVX2_16 void ForwardDctQuantisePairAvx2(const BYTE* pb, size_t dwStride, const JpegQuant16& q, int16_t aiZigzag[2][64],
                                         uint64_t aqwMask[2], int32_t aiDc[2]) {
  static const ZigzagShuffles shuffles;
  const __m256i bias = _mm256_set1_epi16(128);
  __m256i r[8], o[8];
  for (int y = 0; y < 8; ++y) {
    // Reads sixteen samples of the line, so both blocks must be readable. Widening puts samples 0
    // to 7 in the low half and 8 to 15 in the high half.
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + y * dwStride));
    r[y] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(row), bias);  // left block's row | right block's row
  }
  jpegsimd::Transpose8x8Epi16x2(r);
  Fdct8Avx2x16(r, o);
  jpegsimd::Transpose8x8Epi16x2(o);
  Fdct8Avx2x16(o, r);
  // Lanes 0 and 8 are the first lanes of the two halves, hence the DC coefficients of the left and
  // right block. They are taken before quantisation replaces them.
  aiDc[0] = static_cast<int16_t>(_mm256_extract_epi16(r[0], 0));
  aiDc[1] = static_cast<int16_t>(_mm256_extract_epi16(r[0], 8));
  const __m256i largest = _mm256_set1_epi16(1023);
  for (int v = 0; v < 8; ++v) {
    const __m256i a = _mm256_abs_epi16(r[v]);
    __m256i m = _mm256_add_epi16(_mm256_mulhrs_epi16(a, Both(q.aiLow + 8 * v)), _mm256_and_si256(a, Both(q.aiWhole + 8 * v)));
    m = _mm256_and_si256(m, _mm256_cmpgt_epi16(a, Both(q.aiThreshold + 8 * v)));
    r[v] = _mm256_sign_epi16(_mm256_min_epi16(m, largest), r[v]);
  }
  r[0] = _mm256_insert_epi16(_mm256_insert_epi16(r[0], 0, 0), 0, 8);  // the DC terms are coded apart
  __m256i groups[8];
  const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 8
  for (int g = 0; g < 8; ++g) {
    __m256i out = zero;
#pragma GCC unroll 8
    for (int row = 0; row < 8; ++row) {
      if ((kRowsUsed[g] >> row & 1) == 0) continue;
      // The byte shuffle stays within each 128-bit half, so one mask serves both blocks without
      // mixing their terms.
      out = _mm256_or_si256(out, _mm256_shuffle_epi8(r[row], _mm256_broadcastsi128_si256(_mm_load_si128(
                                                                 reinterpret_cast<const __m128i*>(shuffles.aab[g][row])))));
    }
    groups[g] = out;
    // The first address receives the upper half, so the right block's array is named first.
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(aiZigzag[1] + 8 * g), reinterpret_cast<__m128i*>(aiZigzag[0] + 8 * g),
                         out);
  }
  aqwMask[0] = aqwMask[1] = 0;
  for (int i = 0; i < 4; ++i) {
    const __m256i eq = _mm256_packs_epi16(_mm256_cmpeq_epi16(groups[2 * i], zero), _mm256_cmpeq_epi16(groups[2 * i + 1], zero));
    // The pack also keeps to its halves: the low sixteen bits describe the left block, the high
    // sixteen the right. Being unsigned, the word shifts down with zeros above.
    const uint32_t bits = ~static_cast<uint32_t>(_mm256_movemask_epi8(eq));
    aqwMask[0] |= static_cast<uint64_t>(bits & 0xFFFF) << (16 * i);
    aqwMask[1] |= static_cast<uint64_t>(bits >> 16) << (16 * i);
  }
}

}  // namespace
#define ZU_HAVE_AVX2_DCT_PAIR 1
#endif

void JpegForwardDctQuantisePair(const BYTE* pb, size_t dwStride, const JpegQuant16& q, const int32_t aiMultiplier[64],
                                const int32_t aiThreshold[64], int16_t aiZigzag[2][64], uint64_t aqwMask[2],
                                int32_t aiDc[2]) {
#if defined(ZU_HAVE_AVX2_DCT_PAIR)
  if (jpegsimd::HasAvx2() && q.bUsable) {
    ForwardDctQuantisePairAvx2(pb, dwStride, q, aiZigzag, aqwMask, aiDc);
    return;
  }
#endif
  // Without AVX2 or a usable q the blocks go one by one, and JpegForwardDctQuantise() makes its
  // own choice of route for each.
  for (int i = 0; i < 2; ++i) {
    aiDc[i] = JpegForwardDctQuantise(pb + 8 * i, dwStride, q, aiMultiplier, aiThreshold, aiZigzag[i], &aqwMask[i]);
  }
}

int32_t JpegForwardDctQuantise(const BYTE* pb, size_t dwStride, const JpegQuant16& q, const int32_t aiMultiplier[64],
                               const int32_t aiThreshold[64], int16_t aiZigzag[64], uint64_t* pqwMask) {
#if defined(ZU_HAVE_SSSE3_DCT)
  static const bool bSsse3 = __builtin_cpu_supports("ssse3");
  // The multiplier and threshold arrays are used only when this shortcut is not taken, so q must
  // have been made from the same arrays for both routes to agree.
  if (bSsse3 && q.bUsable) return ForwardDctQuantiseSsse3(pb, dwStride, q, aiZigzag, pqwMask);
#endif
  int32_t coef[64];
  JpegForwardDct(pb, dwStride, coef);
  JpegQuantise(coef, aiMultiplier, aiThreshold, aiZigzag);
  *pqwMask = NonZeroMask(aiZigzag);
  return coef[0];
}

void CJPEGEncodeCoder::SetQuantTable(int t, const BYTE abZigzag[64]) {
  for (int n = 0; n < 64; ++n) {
    // The transform leaves each coefficient scaled by 8 a(u) a(v); s removes that scale inside the
    // multiplier, so no separate descaling step is needed.
    const double s = 1.0 / (8.0 * JpegAanScale(n % 8) * JpegAanScale(n / 8));
    // Table entries must not be zero, as each is a divisor. With both scale factors 1 and an entry
    // of 16, m is 32768 / 8 / 16 = 256; a DC coefficient of 4608 then quantises to 36.
    const int32_t m = static_cast<int32_t>(std::floor(32768.0 * s / abZigzag[kJpegZigzagOrder[n]] + 0.5));
    const int k = kJpegZigzagOrder[n];
    // The value is kept in two orders: CodeBlock() reads the zigzag copy, the transform routines
    // the natural one.
    m_aiMultiplier[t][k] = m_aiMultiplierNatural[t][n] = m;
    // The largest magnitude whose product with m does not exceed one half (16384). For m = 256 it
    // is 64: 64 becomes 0 and 65 becomes 1. A zero multiplier would divide by zero, so it gets the
    // highest lane value instead.
    m_aiThresholdNatural[t][n] = m == 0 ? 32767 : 16384 / m;
  }
  m_aQuant16[t] = MakeJpegQuant16(m_aiMultiplierNatural[t], m_aiThresholdNatural[t]);
}

namespace {

// Writes a whole word of the accumulator, each 0xFF byte followed by a stuffed zero.
inline BYTE* WriteWord(BYTE* pbOut, uint32_t w) {
  // Without an 0xFF byte the word is stored at once, swapped so that its first coded bits come
  // first in memory. Otherwise it goes byte by byte and may take up to eight bytes: 0x12FF3456 is
  // written as 12 FF 00 34 56.
  if (!HasFFByte(w)) {
    const uint32_t be = __builtin_bswap32(w);
    std::memcpy(pbOut, &be, 4);
    return pbOut + 4;
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    const BYTE b = static_cast<BYTE>(w >> shift);
    *pbOut++ = b;
    if (b == 0xFF) *pbOut++ = 0;
  }
  return pbOut;
}

// The coder's bit state in locals for the length of one block, so that it stays in registers while bytes are
// stored.
struct BitSink {
  uint64_t acc;
  int bits;
  BYTE* out;

  // dwBits must have no bit set from cBits upwards, since it is ORed in, and cBits may be at most
  // 32 so that pending bits are not pushed out of acc. With 30 bits pending and 5 added, the upper
  // 32 of the 35 are written and 3 remain.
  void Put(uint32_t dwBits, int cBits) {
    acc = (acc << cBits) | dwBits;
    bits += cBits;
    if (bits >= 32) {
      bits -= 32;
      out = WriteWord(out, static_cast<uint32_t>(acc >> bits));
    }
  }
};

// True when all 64 samples of the block are the same.
inline bool IsFlat(const BYTE* pb, size_t dwStride) {
  uint64_t first;
  std::memcpy(&first, pb, 8);
  // Multiplying the low byte by 0x01...01 copies it into all eight bytes, so equality means the
  // first line has one value. The other lines then need comparing only with this word.
  if (first != (first & 0xFF) * 0x0101010101010101ull) return false;
  for (int y = 1; y < 8; ++y) {
    uint64_t row;
    std::memcpy(&row, pb + y * dwStride, 8);
    if (row != first) return false;
  }
  return true;
}

}  // namespace

void CJPEGEncodeCoder::Put(uint32_t dwBits, int cBits) {
  // Works on a local copy of the bit state, so the three members must be stored back afterwards.
  BitSink sink{m_qwAcc, m_cBits, m_pbOut};
  sink.Put(dwBits, cBits);
  m_qwAcc = sink.acc;
  m_cBits = sink.bits;
  m_pbOut = sink.out;
}

void CJPEGEncodeCoder::EncodeBlock(const BYTE* pb, size_t dwStride, int t, int* piPrevDc) {
  // A flat block transforms to its DC term alone, 64 (sample - 128): no transform is needed to know it.
  int32_t dcCoef;
  int16_t zz[64];
  // A flat block keeps this zero mask, so CodeBlock() reads nothing from zz, which is left unset
  // in that case.
  uint64_t mask = 0;
  if (IsFlat(pb, dwStride)) {
    // Each pass sums eight equal values, hence the factor 64: a block of 200s gives 64 × 72 =
    // 4608.
    dcCoef = 64 * (static_cast<int32_t>(pb[0]) - 128);
  } else {
    dcCoef = JpegForwardDctQuantise(pb, dwStride, m_aQuant16[t], m_aiMultiplierNatural[t], m_aiThresholdNatural[t],
                                    zz, &mask);
  }
  CodeBlock(t, dcCoef, zz, mask, piPrevDc);
}

void CJPEGEncodeCoder::EncodeBlockPair(const BYTE* pb, size_t dwStride, int t, int* piPrevDc) {
  // One flat block is enough to give up the joint transform; EncodeBlock() then tests each block
  // again and transforms just those that need it.
  if (IsFlat(pb, dwStride) || IsFlat(pb + 8, dwStride)) {
    EncodeBlock(pb, dwStride, t, piPrevDc);
    EncodeBlock(pb + 8, dwStride, t, piPrevDc);
    return;
  }
  int16_t zz[2][64];
  uint64_t mask[2];
  int32_t dcCoef[2];
  JpegForwardDctQuantisePair(pb, dwStride, m_aQuant16[t], m_aiMultiplierNatural[t], m_aiThresholdNatural[t], zz, mask,
                             dcCoef);
  // The left block goes first because its DC value becomes the prediction for the right one
  // through piPrevDc.
  CodeBlock(t, dcCoef[0], zz[0], mask[0], piPrevDc);
  CodeBlock(t, dcCoef[1], zz[1], mask[1], piPrevDc);
}

void CJPEGEncodeCoder::CodeBlock(int t, int32_t dcCoef, const int16_t zz[64], uint64_t mask, int* piPrevDc) {
  const int32_t* mult = m_aiMultiplier[t];
  BitSink sink{m_qwAcc, m_cBits, m_pbOut};

  // DC: rounded with the sign, as a difference to the component's previous block.
  const JpegHuffmanCodes& dcCodes = *m_apDc[t];
  // Index 0 is the same position in zigzag and natural order.
  const int32_t dc = (dcCoef * mult[0] + 16384) >> 15;
  int32_t diff = dc - *piPrevDc;
  *piPrevDc = dc;
  // Keeps the size category at 11 or less.
  diff = diff > 2047 ? 2047 : (diff < -2047 ? -2047 : diff);
  {
    const int size = BitLength(static_cast<uint32_t>(diff < 0 ? -diff : diff));
    // JPEG sends a negative value as the low size bits of the value minus one: -5 has size 3, and
    // -6 & 7 gives 010, while +5 gives 101. For zero the size is 0 and no extra bits follow.
    const uint32_t bits = static_cast<uint32_t>(diff + (diff >> 31)) & ((1u << size) - 1);
    // Code and extra bits go in together, at most 16 + 11 = 27 bits, within what Put() takes.
    sink.Put((dcCodes.adwCode[size] << size) | bits, dcCodes.abLength[size] + size);
  }

  const JpegHuffmanCodes& ac = *m_apAc[t];
  int last = 0;
  while (mask != 0) {
    // Visits the non-zero terms in ascending zigzag order without scanning the zeros. Bit 0 must
    // be clear, or the run below would be -1.
    const int k = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = k - last - 1;
    // The run field has four bits, so each sixteen zeros are sent as symbol 0xF0. With last = 0
    // and k = 40 the run is 39: two such symbols, then 7; a term of size 3 makes the final symbol
    // 0x73.
    while (run >= 16) {
      sink.Put(ac.adwCode[0xF0], ac.abLength[0xF0]);
      run -= 16;
    }
    const int v = zz[k];
    const int size = BitLength(static_cast<uint32_t>(v < 0 ? -v : v));
    const uint32_t bits = static_cast<uint32_t>(v + (v >> 31)) & ((1u << size) - 1);
    const int sym = (run << 4) | size;
    sink.Put((ac.adwCode[sym] << size) | bits, ac.abLength[sym] + size);
    last = k;
  }
  // The end-of-block code stands for the zeros after the last term. A block whose term 63 is
  // non-zero has none left, so it is omitted unless the setting asks for it; a block without AC
  // terms consists of just this code after its DC.
  if (last != 63 || m_bEobAlways) sink.Put(ac.adwCode[0], ac.abLength[0]);
  m_qwAcc = sink.acc;
  m_cBits = sink.bits;
  m_pbOut = sink.out;
}

void CJPEGEncodeCoder::Flush() {
  // The outer mask makes the padding 0 rather than 8 when the bits already end on a byte boundary.
  // With 13 bits pending, pad is 3.
  const int pad = (8 - (m_cBits & 7)) & 7;
  if (pad != 0) Put((1u << pad) - 1, pad);
  // Put() leaves fewer than 32 bits, now a multiple of 8, so at most three bytes are written here
  // and m_cBits ends at 0. Padding can itself create an 0xFF byte, so stuffing applies here too.
  while (m_cBits >= 8) {
    m_cBits -= 8;
    const BYTE b = static_cast<BYTE>(m_qwAcc >> m_cBits);
    *m_pbOut++ = b;
    if (b == 0xFF) *m_pbOut++ = 0;
  }
  m_qwAcc = 0;
}

}  // namespace ZuImagePipeline
