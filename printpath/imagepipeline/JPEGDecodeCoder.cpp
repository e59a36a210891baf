#include "printpath/imagepipeline/JPEGDecodeCoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "printpath/imagepipeline/JPEGTables.h"

#include "printpath/imagepipeline/JPEGSimd.h"

namespace ZuImagePipeline {

namespace {

// The flow graph's four constants in 3.13 fixed point.
constexpr int32_t kSqrt2 = 11585;    // 1.414213562
constexpr int32_t kR0765 = 6270;     // 0.765366865
constexpr int32_t kR1082 = 8867;     // 1.082392200
constexpr int32_t kR2613 = 21407;    // 2.613125930

inline int32_t Mul(int32_t x, int32_t c) { return (static_cast<int16_t>(x) * c + 4096) >> 13; }

inline void Idct8(int32_t i0, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t i5, int32_t i6, int32_t i7,
                  int32_t* out, int step) {
  const int32_t t10 = i0 + i4, t11 = i0 - i4;
  const int32_t t13 = i2 + i6;
  const int32_t t12 = Mul(i2 - i6, kSqrt2) - t13;
  const int32_t e0 = t10 + t13, e3 = t10 - t13;
  const int32_t e1 = t11 + t12, e2 = t11 - t12;

  const int32_t z13 = i5 + i3, z10 = i5 - i3;
  const int32_t z11 = i1 + i7, z12 = i1 - i7;
  const int32_t o7 = z11 + z13;
  const int32_t o11 = Mul(z11 - z13, kSqrt2);
  const int32_t w = Mul(z10 + z12, kR0765);
  const int32_t o10 = -w - Mul(z10, kR1082);
  const int32_t o12 = Mul(z12, kR2613) - w;
  const int32_t o6 = o12 - o7;
  const int32_t o5 = o11 - o6;
  const int32_t o4 = o10 + o5;

  out[0] = e0 + o7;
  out[7 * step] = e0 - o7;
  out[1 * step] = e1 + o6;
  out[6 * step] = e1 - o6;
  out[2 * step] = e2 + o5;
  out[5 * step] = e2 - o5;
  out[4 * step] = e3 + o4;
  out[3 * step] = e3 - o4;
}


#if defined(ZU_JPEG_AVX2)
#define ZU_AVX2 __attribute__((target("avx2")))

ZU_AVX2 inline __m256i MulAvx2(__m256i x, int32_t c) { return jpegsimd::MulRound<13>(x, c); }

// Idct8() on eight lanes at once: in[k] holds input k of every lane, out[n] output n.
ZU_AVX2 inline void Idct8Avx2(const __m256i in[8], __m256i out[8]) {
  const __m256i t10 = _mm256_add_epi32(in[0], in[4]), t11 = _mm256_sub_epi32(in[0], in[4]);
  const __m256i t13 = _mm256_add_epi32(in[2], in[6]);
  const __m256i t12 = _mm256_sub_epi32(MulAvx2(_mm256_sub_epi32(in[2], in[6]), kSqrt2), t13);
  const __m256i e0 = _mm256_add_epi32(t10, t13), e3 = _mm256_sub_epi32(t10, t13);
  const __m256i e1 = _mm256_add_epi32(t11, t12), e2 = _mm256_sub_epi32(t11, t12);

  const __m256i z13 = _mm256_add_epi32(in[5], in[3]), z10 = _mm256_sub_epi32(in[5], in[3]);
  const __m256i z11 = _mm256_add_epi32(in[1], in[7]), z12 = _mm256_sub_epi32(in[1], in[7]);
  const __m256i o7 = _mm256_add_epi32(z11, z13);
  const __m256i o11 = MulAvx2(_mm256_sub_epi32(z11, z13), kSqrt2);
  const __m256i w = MulAvx2(_mm256_add_epi32(z10, z12), kR0765);
  const __m256i o10 = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), w), MulAvx2(z10, kR1082));
  const __m256i o12 = _mm256_sub_epi32(MulAvx2(z12, kR2613), w);
  const __m256i o6 = _mm256_sub_epi32(o12, o7);
  const __m256i o5 = _mm256_sub_epi32(o11, o6);
  const __m256i o4 = _mm256_add_epi32(o10, o5);

  out[0] = _mm256_add_epi32(e0, o7);
  out[7] = _mm256_sub_epi32(e0, o7);
  out[1] = _mm256_add_epi32(e1, o6);
  out[6] = _mm256_sub_epi32(e1, o6);
  out[2] = _mm256_add_epi32(e2, o5);
  out[5] = _mm256_sub_epi32(e2, o5);
  out[4] = _mm256_add_epi32(e3, o4);
  out[3] = _mm256_sub_epi32(e3, o4);
}

// Both passes in full: the scalar form's shortcuts for columns and rows without AC terms give what the full
// pass gives. The column pass runs along the lanes as loaded; the row pass between two transpositions.
ZU_AVX2 void InverseDctStoreAvx2(const int32_t aiCoef[64], BYTE* pbOut, size_t dwStride) {
  __m256i a[8], b[8];
  for (int y = 0; y < 8; ++y) a[y] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aiCoef + 8 * y));
  Idct8Avx2(a, b);  // b[y], lane x: the column pass
  jpegsimd::Transpose8x8(b);
  Idct8Avx2(b, a);  // a[x], lane y: the row pass
  jpegsimd::Transpose8x8(a);
  const __m256i round = _mm256_set1_epi32(4112);
  for (int y = 0; y < 8; y += 2) {
    const __m256i r0 = _mm256_srai_epi32(_mm256_add_epi32(a[y], round), 5);
    const __m256i r1 = _mm256_srai_epi32(_mm256_add_epi32(a[y + 1], round), 5);
    // Saturating packs clamp to 0..255 as ClampSample() does.
    const __m256i w16 = _mm256_packs_epi32(r0, r1);  // per lane half: r0[0..3] r1[0..3] | r0[4..7] r1[4..7]
    const __m256i b8 = _mm256_packus_epi16(w16, w16);
    const uint64_t lo = static_cast<uint64_t>(_mm256_extract_epi64(b8, 0));
    const uint64_t hi = static_cast<uint64_t>(_mm256_extract_epi64(b8, 2));
    // lo: r0[0..3] r1[0..3], hi: r0[4..7] r1[4..7]
    const uint64_t row0 = (lo & 0xFFFFFFFFull) | (hi << 32);
    const uint64_t row1 = (lo >> 32) | (hi & 0xFFFFFFFF00000000ull);
    std::memcpy(pbOut + y * dwStride, &row0, 8);
    std::memcpy(pbOut + (y + 1) * dwStride, &row1, 8);
  }
}
#define ZU_HAVE_AVX2_IDCT 1
#endif

#if defined(__x86_64__)
#define ZU_SSSE3 __attribute__((target("ssse3")))

// The flow graph on sixteen-bit lanes gives the 32-bit form's values while no value leaves 16 bits. Every value of
// a pass is a sum of its inputs k with weights of at most kWeight[k] / 8192 (the largest weight each input gets
// anywhere in the graph, rounded up), plus rounding of at most 64, so inputs with sum(kWeight[k] |x[k]|) / 65536 at
// most kSafeSum per lane keep every value, and the output's rounding term, within 16 bits. Mul() becomes a
// rounding high multiply: (x 4c + 2^14) >> 15 is (x c + 2^12) >> 13; c = w 2^13 + c' for 4c beyond 16 bits.
constexpr uint16_t kWeight[8] = {8201, 21429, 11598, 15152, 8201, 15152, 19798, 41226};
constexpr int kSafeSum = 4032;

ZU_SSSE3 inline __m128i MulSsse3(__m128i x, int32_t c) {
  const int whole = c >> 13;
  const __m128i part = _mm_mulhrs_epi16(x, _mm_set1_epi16(static_cast<int16_t>(4 * (c - (whole << 13)))));
  if (whole == 0) return part;
  if (whole == 1) return _mm_add_epi16(x, part);
  return _mm_add_epi16(_mm_mullo_epi16(x, _mm_set1_epi16(static_cast<int16_t>(whole))), part);
}

// Idct8() on eight lanes at once: in[k] holds input k of every lane, out[n] output n.
ZU_SSSE3 inline void Idct8Ssse3(const __m128i in[8], __m128i out[8]) {
  const __m128i t10 = _mm_add_epi16(in[0], in[4]), t11 = _mm_sub_epi16(in[0], in[4]);
  const __m128i t13 = _mm_add_epi16(in[2], in[6]);
  const __m128i t12 = _mm_sub_epi16(MulSsse3(_mm_sub_epi16(in[2], in[6]), kSqrt2), t13);
  const __m128i e0 = _mm_add_epi16(t10, t13), e3 = _mm_sub_epi16(t10, t13);
  const __m128i e1 = _mm_add_epi16(t11, t12), e2 = _mm_sub_epi16(t11, t12);

  const __m128i z13 = _mm_add_epi16(in[5], in[3]), z10 = _mm_sub_epi16(in[5], in[3]);
  const __m128i z11 = _mm_add_epi16(in[1], in[7]), z12 = _mm_sub_epi16(in[1], in[7]);
  const __m128i o7 = _mm_add_epi16(z11, z13);
  const __m128i o11 = MulSsse3(_mm_sub_epi16(z11, z13), kSqrt2);
  const __m128i w = MulSsse3(_mm_add_epi16(z10, z12), kR0765);
  const __m128i o10 = _mm_sub_epi16(_mm_sub_epi16(_mm_setzero_si128(), w), MulSsse3(z10, kR1082));
  const __m128i o12 = _mm_sub_epi16(MulSsse3(z12, kR2613), w);
  const __m128i o6 = _mm_sub_epi16(o12, o7);
  const __m128i o5 = _mm_sub_epi16(o11, o6);
  const __m128i o4 = _mm_add_epi16(o10, o5);

  out[0] = _mm_add_epi16(e0, o7);
  out[7] = _mm_sub_epi16(e0, o7);
  out[1] = _mm_add_epi16(e1, o6);
  out[6] = _mm_sub_epi16(e1, o6);
  out[2] = _mm_add_epi16(e2, o5);
  out[5] = _mm_sub_epi16(e2, o5);
  out[4] = _mm_add_epi16(e3, o4);
  out[3] = _mm_sub_epi16(e3, o4);
}

// True when every lane's weighted magnitudes over v[0..kInputs-1] sum to at most kSafeSum.
template <int kInputs>
ZU_SSSE3 inline bool WithinSafeSum(const __m128i v[8]) {
  __m128i sum = _mm_setzero_si128();
  for (int k = 0; k < kInputs; ++k) {
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(kWeight[k]));
    sum = _mm_adds_epu16(sum, _mm_mulhi_epu16(_mm_abs_epi16(v[k]), weight));
  }
  const __m128i over = _mm_subs_epu16(sum, _mm_set1_epi16(kSafeSum));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
}

// Both passes in full on sixteen-bit lanes; false, with nothing stored, for a block whose inputs could leave them.
// kLowRows, kLowCols: only rows, or columns, 0..3 hold coefficients, so that inputs 4..7 of the column pass, or of
// the row pass, are zero and the terms they feed fall away (adding a zero changes no value).
template <bool kLowRows, bool kLowCols>
ZU_SSSE3 bool InverseDctStoreSsse3(const int32_t aiCoef[64], BYTE* pbOut, size_t dwStride) {
  constexpr int kRows = kLowRows ? 4 : 8, kCols = kLowCols ? 4 : 8;
  __m128i a[8], b[8];
  for (int y = 0; y < 8; ++y) {
    if (y >= kRows) {
      a[y] = _mm_setzero_si128();
      continue;
    }
    // The coefficients are within 16 bits: the pack does not saturate.
    const __m128i hi = kLowCols ? _mm_setzero_si128()
                                : _mm_loadu_si128(reinterpret_cast<const __m128i*>(aiCoef + 8 * y + 4));
    a[y] = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aiCoef + 8 * y)), hi);
  }
  if (!WithinSafeSum<kRows>(a)) return false;  // per column
  Idct8Ssse3(a, b);  // b[y], lane x: the column pass
  jpegsimd::Transpose8x8Epi16(b);
  for (int x = kCols; x < 8; ++x) b[x] = _mm_setzero_si128();  // columns without coefficients
  if (!WithinSafeSum<kCols>(b)) return false;  // per row
  Idct8Ssse3(b, a);  // a[x], lane y: the row pass
  jpegsimd::Transpose8x8Epi16(a);
  // (v + 4112) >> 5 is ((v + 16) >> 5) + 128, which keeps within 16 bits; the pack clamps to 0..255.
  const __m128i round = _mm_set1_epi16(16), level = _mm_set1_epi16(128);
  for (int y = 0; y < 8; y += 2) {
    const __m128i r0 = _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(a[y], round), 5), level);
    const __m128i r1 = _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(a[y + 1], round), 5), level);
    const __m128i bytes = _mm_packus_epi16(r0, r1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pbOut + y * dwStride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pbOut + (y + 1) * dwStride), _mm_unpackhi_epi64(bytes, bytes));
  }
  return true;
}
#define ZU_HAVE_SSSE3_IDCT 1
#endif

inline int32_t Clamp16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }
inline BYTE ClampSample(int32_t v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline bool HasFFByte64(uint64_t w) {
  const uint64_t inv = ~w;
  return ((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0;
}

inline uint64_t LoadBE64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline int32_t Extend(uint32_t v, int s) {
  return v < (1u << (s - 1)) ? static_cast<int32_t>(v) - (1 << s) + 1 : static_cast<int32_t>(v);
}

// The reader's bits in locals for the length of one block, so that they stay in registers while coefficients are
// stored; handed back to the reader to refill and at the end.
class CLocalBits {
 public:
  explicit CLocalBits(CJpegBitReader& r) : m_r(r), m_qwAcc(r.Accumulator()), m_cBits(r.BitsHeld()) {}
  ~CLocalBits() { m_r.SetHeld(m_qwAcc, m_cBits); }
  CLocalBits(const CLocalBits&) = delete;
  CLocalBits& operator=(const CLocalBits&) = delete;

  void Refill() {
    if (m_cBits >= 32 || m_r.RefillFast(m_qwAcc, m_cBits)) return;
    m_r.SetHeld(m_qwAcc, m_cBits);
    m_r.Refill();
    m_qwAcc = m_r.Accumulator();
    m_cBits = m_r.BitsHeld();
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

 private:
  CJpegBitReader& m_r;
  uint64_t m_qwAcc;
  int m_cBits;
};

int DecodeLongSymbol(CLocalBits& r, const JpegHuffmanDecodeTable& t) {
  const uint32_t code = r.Peek(16);
  for (int len = t.cLookupBits + 1; len <= 16; ++len) {
    if (code < t.adwLimit[len]) {
      const int index = t.aiOffset[len] + static_cast<int>(code >> (16 - len));
      if (index < 0 || index > 255) return -1;
      r.Skip(len);
      return t.abSymbols[index];
    }
  }
  return -1;
}

inline int DecodeSymbol(CLocalBits& r, const JpegHuffmanDecodeTable& t) {
  const uint16_t e = t.awLookup[r.Peek(t.cLookupBits)];
  if (e != 0) {
    r.Skip(e >> 8);
    return e & 0xFF;
  }
  return DecodeLongSymbol(r, t);
}

void StoreFlat(int32_t v, BYTE* pbOut, size_t dwStride) {
  const BYTE b = ClampSample(v);
  for (int y = 0; y < 8; ++y) std::memset(pbOut + y * dwStride, b, 8);
}

// The first pass, down the columns into ws; a column with only its DC term gives that term all the way down.
inline void InverseDctColumns(const int32_t aiCoef[64], int32_t ws[64]) {
  for (int x = 0; x < 8; ++x) {
    const int32_t* c = aiCoef + x;
    if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
      for (int y = 0; y < 8; ++y) ws[x + 8 * y] = c[0];
      continue;
    }
    Idct8(c[0], c[8], c[16], c[24], c[32], c[40], c[48], c[56], ws + x, 8);
  }
}

}  // namespace

bool JpegHuffmanDecodeTable::Build(const BYTE abCounts[16], const BYTE* pbSymbols, int cSymbols, bool bAc) {
  int total = 0;
  for (int i = 0; i < 16; ++i) total += abCounts[i];
  if (total > 256 || total > cSymbols) return false;

  JpegHuffmanDecodeTable t;
  t.cLookupBits = bAc ? kAcLookupBits : kDcLookupBits;
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    const int n = abCounts[len - 1];
    t.aiOffset[len] = k - static_cast<int>(code);
    for (int i = 0; i < n; ++i, ++k, ++code) {
      if (code >= (1u << len)) return false;
      t.abSymbols[k] = pbSymbols[k];
      if (len <= t.cLookupBits) {
        const int shift = t.cLookupBits - len;
        const uint16_t entry = static_cast<uint16_t>((len << 8) | pbSymbols[k]);
        for (uint32_t j = code << shift; j < ((code + 1) << shift); ++j) t.awLookup[j] = entry;
      }
    }
    if (code > (1u << len)) return false;
    t.adwLimit[len] = code << (16 - len);
    code <<= 1;
  }
  // Every fast-table probe whose code and value bits both fit.
  for (uint32_t probe = 0; probe < (1u << kFastBits); ++probe) {
    const uint16_t e = t.awLookup[t.cLookupBits >= kFastBits ? probe << (t.cLookupBits - kFastBits)
                                                               : probe >> (kFastBits - t.cLookupBits)];
    const int len = e >> 8, sym = e & 0xFF, run = bAc ? sym >> 4 : 0, size = bAc ? sym & 15 : sym;
    if (len == 0 || len + size > kFastBits) continue;
    if (size == 0) {
      t.adwFast[probe] = static_cast<uint32_t>(len | run << 5 | (bAc ? 1 << 9 : 0));
      continue;
    }
    const uint32_t bits = (probe >> (kFastBits - len - size)) & ((1u << size) - 1);
    const int32_t v = bits < (1u << (size - 1)) ? static_cast<int32_t>(bits) - (1 << size) + 1
                                                : static_cast<int32_t>(bits);
    uint32_t entry = static_cast<uint32_t>(len + size) | static_cast<uint32_t>(run) << 5 | static_cast<uint32_t>(v) << 16;
    // An end of block whose code fits in the bits that remain.
    const int rest = kFastBits - len - size;
    if (bAc && rest > 0) {
      const uint32_t next = (probe << (len + size)) & ((1u << kFastBits) - 1);
      const uint16_t n = t.awLookup[next << (kAcLookupBits - kFastBits)];
      if (n != 0 && (n & 0xFF) == 0 && (n >> 8) <= rest) entry |= static_cast<uint32_t>(n >> 8) << 10;
    }
    t.adwFast[probe] = entry;
  }
  t.bDefined = true;
  *this = t;
  return true;
}

void CJpegBitReader::Begin(const BYTE* pb, const BYTE* pbEnd) {
  // Zero bits supplied because the previous bytes ended are not data: real bytes follow now.
  if (m_bStuck && !Overrun()) m_cBits -= m_cVirtual;
  m_cVirtual = 0;
  m_bStuck = m_bMarker = m_bExhausted = false;
  m_p = pb;
  m_pEnd = pbEnd;
}

void CJpegBitReader::Reset() {
  m_qwAcc = 0;
  m_cBits = 0;
  m_cVirtual = 0;
  m_bStuck = m_bMarker = m_bExhausted = false;
}

void CJpegBitReader::RefillSlow() {
  if (!m_bStuck && m_pEnd - m_p >= 8) {
    const uint64_t w = LoadBE64(m_p);
    if (!HasFFByte64(w)) {
      const int k = (63 - m_cBits) >> 3;
      m_qwAcc |= w >> m_cBits;
      m_cBits += 8 * k;
      m_p += k;
      m_qwAcc &= ~(~0ull >> m_cBits);
      return;
    }
  }
  while (m_cBits <= 56) {
    if (!m_bStuck) {
      if (m_p < m_pEnd) {
        const BYTE b = *m_p;
        if (b != 0xFF) {
          m_qwAcc |= static_cast<uint64_t>(b) << (56 - m_cBits);
          m_cBits += 8;
          ++m_p;
          continue;
        }
        if (m_p + 1 < m_pEnd) {
          if (m_p[1] == 0) {
            m_qwAcc |= 0xFFull << (56 - m_cBits);
            m_cBits += 8;
            m_p += 2;
            continue;
          }
          m_bMarker = true;
        } else {
          m_bExhausted = true;  // a lone 0xFF at the end: stuffing or a marker, the next bytes tell
        }
      } else {
        m_bExhausted = true;
      }
      m_bStuck = true;
    }
    if (m_cBits < m_cVirtual) m_bOverrun = true;
    m_cVirtual = std::min(m_cVirtual, m_cBits) + (64 - m_cBits);
    m_cBits = 64;
  }
}

bool CJpegBitReader::AtMarker(BYTE* pbCode, const BYTE** ppbCode) {
  Refill();
  if (!m_bMarker) return false;
  // What is left must be the 1 bits that pad the last byte: every code has a 0 bit, so fewer than 8 ones hold no
  // block.
  const int real = m_cBits - m_cVirtual;
  if (real >= 8 || (real > 0 && Peek(real) != (1u << real) - 1)) return false;
  const BYTE* q = m_p;
  while (q < m_pEnd && *q == 0xFF) ++q;
  if (q >= m_pEnd) return false;
  *pbCode = *q;
  *ppbCode = q;
  return true;
}

bool CJpegBitReader::SkipToMarker(BYTE* pbCode, const BYTE** ppbCode) {
  Reset();
  const BYTE* q = m_p;
  while (q + 1 < m_pEnd) {
    if (*q != 0xFF) {
      ++q;
      continue;
    }
    const BYTE* r = q + 1;
    while (r < m_pEnd && *r == 0xFF) ++r;
    if (r >= m_pEnd) break;
    if (*r != 0) {
      m_p = q;
      *pbCode = *r;
      *ppbCode = r;
      return true;
    }
    q = r + 1;
  }
  m_p = q;
  return false;
}

void JpegDequantMultipliers(const BYTE abZigzag[64], int32_t aiOut[64]) {
  for (int k = 0; k < 64; ++k) {
    const int n = kJpegNaturalOrder[k];
    const float a = static_cast<float>(JpegAanScale(n % 8)) * static_cast<float>(JpegAanScale(n / 8));
    aiOut[k] = static_cast<int32_t>(static_cast<float>(abZigzag[k]) * a / 8.0f * 65536.0f + 0.5f);
  }
}

void JpegInverseDct(const int32_t aiCoef[64], int32_t aiOut[64]) {
  int32_t ws[64];
  InverseDctColumns(aiCoef, ws);
  for (int y = 0; y < 8; ++y) {
    const int32_t* r = ws + 8 * y;
    int32_t* o = aiOut + 8 * y;
    Idct8(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], o, 1);
    for (int x = 0; x < 8; ++x) o[x] = (o[x] + 4112) >> 5;  // level shift 128 and 5 fraction bits
  }
}

void JpegInverseDctStore(const int32_t aiCoef[64], BYTE* pbOut, size_t dwStride, bool bLowRows, bool bLowCols) {
#if defined(ZU_HAVE_SSSE3_IDCT)
  static const bool bSsse3 = __builtin_cpu_supports("ssse3");
  if (bSsse3) {
    bool done;
    if (bLowRows) {
      done = bLowCols ? InverseDctStoreSsse3<true, true>(aiCoef, pbOut, dwStride)
                      : InverseDctStoreSsse3<true, false>(aiCoef, pbOut, dwStride);
    } else {
      done = bLowCols ? InverseDctStoreSsse3<false, true>(aiCoef, pbOut, dwStride)
                      : InverseDctStoreSsse3<false, false>(aiCoef, pbOut, dwStride);
    }
    if (done) return;
  }
#else
  (void)bLowRows;
  (void)bLowCols;
#endif
#if defined(ZU_HAVE_AVX2_IDCT)
  if (jpegsimd::HasAvx2()) {
    InverseDctStoreAvx2(aiCoef, pbOut, dwStride);
    return;
  }
#endif
  JpegInverseDctStoreScalar(aiCoef, pbOut, dwStride);
}

void JpegInverseDctStoreScalar(const int32_t aiCoef[64], BYTE* pbOut, size_t dwStride) {
  int32_t ws[64];
  InverseDctColumns(aiCoef, ws);
  for (int y = 0; y < 8; ++y) {
    const int32_t* r = ws + 8 * y;
    BYTE* o = pbOut + y * dwStride;
    if ((r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7]) == 0) {
      std::memset(o, ClampSample((r[0] + 4112) >> 5), 8);
      continue;
    }
    int32_t v[8];
    Idct8(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], v, 1);
    for (int x = 0; x < 8; ++x) o[x] = ClampSample((v[x] + 4112) >> 5);
  }
}

void JpegClipLightness(const int32_t aiValues[64], BYTE abOut[64]) {
  int64_t low = 0, high = 0;
  for (int i = 0; i < 64; ++i) {
    const int32_t v = aiValues[i];
    if (v < 1) {
      low += -static_cast<int64_t>(v);
      abOut[i] = 0;
    } else if (v >= 255) {
      high += v - 255;
      abOut[i] = 255;
    } else {
      abOut[i] = static_cast<BYTE>(v);
    }
  }
  // Lighten the near-white pixels, highest first and from the end of the block, by the weight lost above white.
  int64_t budget = high + ((384 * high) >> 8);
  for (int v = 254; v >= 201 && budget > 0; --v) {
    for (int i = 63; i >= 0 && budget > 0; --i) {
      if (abOut[i] != v) continue;
      abOut[i] = 255;
      budget -= 255 - v;
    }
  }
  // Darken the near-black ones, lowest first, by twice the weight lost below black.
  budget = 2 * low;
  for (int v = 1; v <= 59 && budget > 0; ++v) {
    for (int i = 63; i >= 0 && budget > 0; --i) {
      if (abOut[i] != v) continue;
      abOut[i] = 0;
      budget -= v;
    }
  }
}

namespace {

// Clears what a block wrote into the workspace when it goes out of scope, whichever way the block ends.
class CWrittenCoefficients {
 public:
  explicit CWrittenCoefficients(int32_t* piCoef) : m_piCoef(piCoef) {}
  ~CWrittenCoefficients() {
    for (int i = 0; i < m_c; ++i) m_piCoef[m_abAt[i]] = 0;
  }
  void Note(int at) { m_abAt[m_c++] = static_cast<BYTE>(at); }

 private:
  int32_t* m_piCoef;
  BYTE m_abAt[64];
  int m_c = 0;
};

}  // namespace

namespace {

// One block with the reader's bits held by the caller, inlined into both callers.
__attribute__((always_inline)) inline JpegBlockResult DecodeBlock(CLocalBits& bits, const JpegBlockTables& tables,
                                                                   int32_t* piPredictor, bool bEobAfter63,
                                                                   bool bClipLightness, JpegBlockWorkspace& ws,
                                                                   BYTE* pbOut, size_t dwStride) {
  const int32_t* mult = tables.piMultipliers;
  int32_t* coef = ws.aiCoef;
  CWrittenCoefficients written(coef);

  bits.Refill();
  int32_t diff;
  const uint32_t fastDc = tables.pDc->adwFast[bits.Peek(JpegHuffmanDecodeTable::kFastBits)];
  if (fastDc != 0) {
    bits.Skip(fastDc & 31);
    diff = static_cast<int16_t>(fastDc >> 16);
  } else {
    const int s = DecodeSymbol(bits, *tables.pDc);
    if (s < 0 || s > 15) return JpegBlockResult::kBadCode;
    diff = s == 0 ? 0 : Extend(bits.Bits(s), s);
  }
  *piPredictor = static_cast<int32_t>(static_cast<uint32_t>(*piPredictor) + static_cast<uint32_t>(diff));
  coef[0] = Clamp16((static_cast<int64_t>(mult[0]) * *piPredictor) >> 11);
  written.Note(0);

  bool ac = false;
  int spread = 0;  // the natural positions written, or'ed: bits 5 and 2 tell of rows and columns 4..7
  int k = 1;
  const JpegHuffmanDecodeTable& acTable = *tables.pAc;
  while (k < 64) {
    bits.Refill();
    const uint32_t fast = acTable.adwFast[bits.Peek(JpegHuffmanDecodeTable::kFastBits)];
    if (fast & 31) {
      bits.Skip(fast & 31);
      const int run = (fast >> 5) & 15;
      if (fast & (1u << 9)) {
        if (run != 15) break;  // EOB
        k += 16;
        if (k > 64) return JpegBlockResult::kBadCoefficients;
        continue;
      }
      k += run;
      if (k > 63) return JpegBlockResult::kBadCoefficients;
      const int at = kJpegNaturalOrder[k];
      coef[at] = Clamp16((static_cast<int64_t>(mult[k]) * static_cast<int16_t>(fast >> 16)) >> 11);
      written.Note(at);
      spread |= at;
      ac = true;
      ++k;
      // The end of block that follows in the same probe; after coefficient 63 none is coded.
      const int eob = (fast >> 10) & 15;
      if (eob != 0 && k < 64) {
        bits.Skip(eob);
        break;
      }
      continue;
    }
    const int sym = DecodeSymbol(bits, acTable);
    if (sym < 0) return JpegBlockResult::kBadCode;
    const int run = sym >> 4, size = sym & 15;
    if (size != 0) {
      k += run;
      if (k > 63) return JpegBlockResult::kBadCoefficients;
      const int32_t v = Extend(bits.Bits(size), size);
      const int at = kJpegNaturalOrder[k];
      coef[at] = Clamp16((static_cast<int64_t>(mult[k]) * v) >> 11);
      written.Note(at);
      spread |= at;
      ac = true;
      ++k;
    } else if (run == 15) {
      k += 16;
      if (k > 64) return JpegBlockResult::kBadCoefficients;
    } else {
      break;  // EOB
    }
  }
  if (k >= 64 && bEobAfter63) {
    bits.Refill();
    if (DecodeSymbol(bits, *tables.pAc) != 0) return JpegBlockResult::kBadCoefficients;
  }

  if (!ac) {
    StoreFlat((coef[0] + 4112) >> 5, pbOut, dwStride);
    return JpegBlockResult::kOk;
  }
  if (!bClipLightness) {
    JpegInverseDctStore(coef, pbOut, dwStride, (spread & 0x20) == 0, (spread & 0x04) == 0);
    return JpegBlockResult::kOk;
  }
  int32_t values[64];
  JpegInverseDct(coef, values);
  BYTE clipped[64];
  JpegClipLightness(values, clipped);
  for (int y = 0; y < 8; ++y) std::memcpy(pbOut + y * dwStride, clipped + 8 * y, 8);
  return JpegBlockResult::kOk;
}

}  // namespace

JpegBlockResult DecodeJpegBlock(CJpegBitReader& reader, const JpegBlockTables& tables, int32_t* piPredictor,
                                bool bEobAfter63, bool bClipLightness, JpegBlockWorkspace& ws, BYTE* pbOut,
                                size_t dwStride) {
  CLocalBits bits(reader);
  return DecodeBlock(bits, tables, piPredictor, bEobAfter63, bClipLightness, ws, pbOut, dwStride);
}

JpegBlockResult DecodeJpegMcu(CJpegBitReader& reader, const JpegMcuBlock* pBlocks, int cBlocks, DWORD dwColumn,
                              bool bEobAfter63, JpegBlockWorkspace& ws) {
  CLocalBits bits(reader);
  for (int i = 0; i < cBlocks; ++i) {
    const JpegMcuBlock& b = pBlocks[i];
    const JpegBlockResult r = DecodeBlock(bits, *b.pTables, b.piPredictor, bEobAfter63, b.bClipLightness, ws,
                                          b.pbOut + dwColumn * b.dwColumnStep, b.dwStride);
    if (r != JpegBlockResult::kOk) return r;
  }
  return JpegBlockResult::kOk;
}

void JpegInterleaveHalfChromaScalar(const BYTE* y, const BYTE* cb, const BYTE* cr, DWORD width, BYTE* out) {
  DWORD x = 0;
  // Four pixels (twelve bytes) a step, built in two words.
  for (; x + 3 < width; x += 4, out += 12) {
    const uint64_t y0 = y[x], y1 = y[x + 1], y2 = y[x + 2], y3 = y[x + 3];
    const uint64_t b0 = cb[x >> 1], b1 = cb[(x >> 1) + 1], r0 = cr[x >> 1], r1 = cr[(x >> 1) + 1];
    const uint64_t w0 = y0 | b0 << 8 | r0 << 16 | y1 << 24 | b0 << 32 | r0 << 40 | y2 << 48 | b1 << 56;
    const uint32_t w1 = static_cast<uint32_t>(r1 | y3 << 8 | b1 << 16 | r1 << 24);
    std::memcpy(out, &w0, 8);
    std::memcpy(out + 8, &w1, 4);
  }
  for (; x + 1 < width; x += 2, out += 6) {
    const BYTE b = cb[x >> 1], r = cr[x >> 1];
    out[0] = y[x];
    out[1] = b;
    out[2] = r;
    out[3] = y[x + 1];
    out[4] = b;
    out[5] = r;
  }
  if (x < width) {
    out[0] = y[x];
    out[1] = cb[x >> 1];
    out[2] = cr[x >> 1];
  }
}

#if defined(__x86_64__)
namespace {

// Byte shuffles that build the three 16-byte parts of 16 pixels from their 16 Y samples (masks[part][0]) and from
// their 8 Cb and 8 Cr samples, Cb in the low half (masks[part][1]).
struct InterleaveMasks {
  alignas(16) BYTE ab[3][2][16];
  InterleaveMasks() {
    for (int part = 0; part < 3; ++part) {
      for (int j = 0; j < 16; ++j) {
        const int n = 16 * part + j, pixel = n / 3, comp = n % 3;
        ab[part][0][j] = comp == 0 ? static_cast<BYTE>(pixel) : 0x80;
        ab[part][1][j] = comp == 0 ? 0x80 : static_cast<BYTE>((comp == 1 ? 0 : 8) + pixel / 2);
      }
    }
  }
};

// Sixteen pixels a step; returns the pixels done, the rest left to the caller.
__attribute__((target("ssse3"))) DWORD InterleaveHalfChromaSsse3(const BYTE* y, const BYTE* cb, const BYTE* cr,
                                                                 DWORD width, BYTE* out) {
  static const InterleaveMasks masks;
  __m128i m[3][2];
  for (int part = 0; part < 3; ++part) {
    for (int k = 0; k < 2; ++k) m[part][k] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.ab[part][k]));
  }
  DWORD x = 0;
  for (; x + 16 <= width; x += 16, out += 48) {
    const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    const __m128i cs = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + (x >> 1))),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + (x >> 1))));
    for (int part = 0; part < 3; ++part) {
      const __m128i v = _mm_or_si128(_mm_shuffle_epi8(ys, m[part][0]), _mm_shuffle_epi8(cs, m[part][1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), v);
    }
  }
  return x;
}

}  // namespace
#endif

void JpegInterleaveHalfChroma(const BYTE* y, const BYTE* cb, const BYTE* cr, DWORD width, BYTE* out) {
  DWORD x = 0;
#if defined(__x86_64__)
  static const bool bSsse3 = __builtin_cpu_supports("ssse3");
  if (bSsse3) x = InterleaveHalfChromaSsse3(y, cb, cr, width, out);
#endif
  if (x < width) JpegInterleaveHalfChromaScalar(y + x, cb + (x >> 1), cr + (x >> 1), width - x, out + 3 * x);
}

}  // namespace ZuImagePipeline
