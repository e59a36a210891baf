#include "printpath/imagepipeline/JPEGEncodeCoder.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZuImagePipeline {

namespace {

// The flow graph's four constants in 2.14 fixed point: cos(π/4), the odd-part rotation terms.
constexpr int32_t kC4 = 11585;    // 0.707106781
constexpr int32_t kC6 = 6270;     // 0.382683433
constexpr int32_t kC2mC6 = 8867;  // 0.541196100
constexpr int32_t kC2pC6 = 21406; // 1.306562965

inline int32_t Mul(int32_t x, int32_t c) { return (static_cast<int16_t>(x) * c + 8192) >> 14; }

// One 8-point pass of the flow graph; in and out may be strided.
inline void Fdct8(int32_t d0, int32_t d1, int32_t d2, int32_t d3, int32_t d4, int32_t d5, int32_t d6, int32_t d7,
                  int32_t* out, int step) {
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

inline int BitLength(uint32_t v) { return v == 0 ? 0 : 32 - __builtin_clz(v); }

// Bit k set when zz[k] is not zero.
inline uint64_t NonZeroMask(const int16_t zz[64]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + 16 * i + 8));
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

inline bool HasFFByte(uint32_t w) {
  const uint32_t inv = ~w;
  return ((inv - 0x01010101u) & ~inv & 0x80808080u) != 0;
}

}  // namespace

bool BuildJpegHuffmanCodes(const JpegHuffmanDefinition& def, JpegHuffmanCodes* pCodes) {
  std::memset(pCodes, 0, sizeof(*pCodes));
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < def.abCounts[len - 1]; ++i) {
      if (k >= def.cSymbols || code >= (1u << len)) return false;
      const BYTE sym = def.pbSymbols[k++];
      pCodes->adwCode[sym] = code++;
      pCodes->abLength[sym] = static_cast<BYTE>(len);
    }
    code <<= 1;
  }
  return true;
}

void JpegForwardDct(const BYTE* pb, size_t dwStride, int32_t aiOut[64]) {
  int32_t tmp[64];
  for (int y = 0; y < 8; ++y) {
    const BYTE* p = pb + y * dwStride;
    Fdct8(p[0] - 128, p[1] - 128, p[2] - 128, p[3] - 128, p[4] - 128, p[5] - 128, p[6] - 128, p[7] - 128,
          tmp + 8 * y, 1);
  }
  for (int x = 0; x < 8; ++x) {
    const int32_t* c = tmp + x;
    Fdct8(c[0], c[8], c[16], c[24], c[32], c[40], c[48], c[56], aiOut + x, 8);
  }
}

void CJPEGEncodeCoder::SetQuantTable(int t, const BYTE abZigzag[64]) {
  for (int n = 0; n < 64; ++n) {
    const double s = 1.0 / (8.0 * JpegAanScale(n % 8) * JpegAanScale(n / 8));
    const int32_t m = static_cast<int32_t>(std::floor(32768.0 * s / abZigzag[kJpegZigzagOrder[n]] + 0.5));
    m_aiMultiplier[t][n] = m;
    m_aiThreshold[t][n] = m == 0 ? 32767 : 16384 / m;
  }
}

void CJPEGEncodeCoder::WriteWord(uint32_t w) {
  if (!HasFFByte(w)) {
    m_pbOut[0] = static_cast<BYTE>(w >> 24);
    m_pbOut[1] = static_cast<BYTE>(w >> 16);
    m_pbOut[2] = static_cast<BYTE>(w >> 8);
    m_pbOut[3] = static_cast<BYTE>(w);
    m_pbOut += 4;
    return;
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    const BYTE b = static_cast<BYTE>(w >> shift);
    *m_pbOut++ = b;
    if (b == 0xFF) *m_pbOut++ = 0;
  }
}

void CJPEGEncodeCoder::EncodeBlock(const BYTE* pb, size_t dwStride, int t, int* piPrevDc) {
  int32_t coef[64];
  JpegForwardDct(pb, dwStride, coef);

  const int32_t* mult = m_aiMultiplier[t];
  const int32_t* thr = m_aiThreshold[t];
  int16_t quant[64];
  for (int n = 0; n < 64; ++n) {
    const int32_t c = coef[n];
    const int32_t a = c < 0 ? -c : c;
    int32_t v = (a * mult[n] + 16384) >> 15;
    v = a > thr[n] ? v : 0;
    v = v > 1023 ? 1023 : v;  // the largest magnitude the AC tables can code
    quant[n] = static_cast<int16_t>(c < 0 ? -v : v);
  }

  // DC: rounded with the sign, as a difference to the component's previous block.
  const JpegHuffmanCodes& dcCodes = *m_apDc[t];
  const int32_t dc = (coef[0] * mult[0] + 16384) >> 15;
  int32_t diff = dc - *piPrevDc;
  *piPrevDc = dc;
  diff = diff > 2047 ? 2047 : (diff < -2047 ? -2047 : diff);
  {
    const int size = BitLength(static_cast<uint32_t>(diff < 0 ? -diff : diff));
    const uint32_t bits = static_cast<uint32_t>(diff + (diff >> 31)) & ((1u << size) - 1);
    Put((dcCodes.adwCode[size] << size) | bits, dcCodes.abLength[size] + size);
  }

  int16_t zz[64];
  zz[0] = 0;
  for (int k = 1; k < 64; ++k) zz[k] = quant[kJpegNaturalOrder[k]];
  uint64_t mask = NonZeroMask(zz);

  const JpegHuffmanCodes& ac = *m_apAc[t];
  int last = 0;
  while (mask != 0) {
    const int k = __builtin_ctzll(mask);
    mask &= mask - 1;
    int run = k - last - 1;
    while (run >= 16) {
      Put(ac.adwCode[0xF0], ac.abLength[0xF0]);
      run -= 16;
    }
    const int v = zz[k];
    const int size = BitLength(static_cast<uint32_t>(v < 0 ? -v : v));
    const uint32_t bits = static_cast<uint32_t>(v + (v >> 31)) & ((1u << size) - 1);
    const int sym = (run << 4) | size;
    Put((ac.adwCode[sym] << size) | bits, ac.abLength[sym] + size);
    last = k;
  }
  if (last != 63 || m_bEobAlways) Put(ac.adwCode[0], ac.abLength[0]);
}

void CJPEGEncodeCoder::Flush() {
  const int pad = (8 - (m_cBits & 7)) & 7;
  if (pad != 0) Put((1u << pad) - 1, pad);
  while (m_cBits >= 8) {
    m_cBits -= 8;
    const BYTE b = static_cast<BYTE>(m_qwAcc >> m_cBits);
    *m_pbOut++ = b;
    if (b == 0xFF) *m_pbOut++ = 0;
  }
  m_qwAcc = 0;
}

}  // namespace ZuImagePipeline
