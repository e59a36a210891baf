#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "printpath/imagepipeline/ColorTables.h"

namespace ZuImagePipeline {

namespace {

constexpr size_t kLabCacheSize = size_t{1} << 16;  // 512 KB

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Highlights from Y 210 up are lifted before the conversion to CIELAB.
constexpr BYTE kHighlightLift[46] = {210, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 223, 224, 225, 226, 228,
                                     230, 232, 233, 234, 235, 237, 238, 239, 240, 242, 243, 244, 245, 246, 247, 248,
                                     249, 250, 251, 252, 253, 254, 255, 255, 255, 255, 255, 255, 255, 255};

void YCbCrToRgb(const ColorTables& t, int y, int cb, int cr, int* rgb) {
  rgb[0] = Clamp255(y + t.aiRFromCr[cr]);
  rgb[1] = Clamp255(y + ((t.aiGFromCb[cb] + t.aiGFromCr[cr] + 8) >> 4));
  rgb[2] = Clamp255(y + t.aiBFromCb[cb]);
}

void RgbToYCbCr(const ColorTables& t, int r, int g, int b, BYTE* out) {
  const int y = Clamp255((t.aiYFromR[r] + t.aiYFromG[g] + t.aiYFromB[b] + 8) >> 4);
  out[0] = static_cast<BYTE>(y);
  out[1] = t.abCbFromDiff[b - y + 255];
  out[2] = t.abCrFromDiff[r - y + 255];
}

// RgbToYCbCr thirty-two pixels a step where the processor has AVX2. The lookups become arithmetic: every table entry
// is a multiply and a shift (luminance) or a rounded multiply, a dead zone and a clamp (chrominance), with
// constants searched for at first use and accepted only if they give every entry of the tables exactly; without
// such constants the scalar loop runs. The products fit sixteen-bit lanes: a luminance multiplier splits into
// whole and fraction ((v m) >> 16 = v (m >> 16) + high half of v (m & 0xFFFF)), and an even chrominance one is
// 2^16 + 2h, so that (d m + 2^15) >> 16 = d + (d h + 2^14) >> 15, a rounding high multiply. All of a step's pixels
// are read before any is written (a row may be converted in place).
struct FastYCbCr {
  bool usable = false;
  int yMul[3] = {};  // R, G, B: entry = (v * yMul) >> kYShift
  int cMul[2] = {};  // Cb, Cr: c = (d * cMul + kCHalf) >> kCShift, 0 inside -4..4, then 128 + c clamped; even
  static constexpr int kYShift = 16, kCShift = 16, kCHalf = 1 << (kCShift - 1);
};

bool FindLumaMultiplier(const INT* table, int* mul) {
  const long long guess = (static_cast<long long>(table[255]) << FastYCbCr::kYShift) / 255;
  for (long long m = guess - 512; m <= guess + 512; ++m) {
    bool all = m > 0;
    for (int v = 0; v < 256 && all; ++v) all = static_cast<INT>((v * m) >> FastYCbCr::kYShift) == table[v];
    if (all) {
      *mul = static_cast<int>(m);
      return true;
    }
  }
  return false;
}

int FastChroma(int d, int mul) {
  int c = (d * mul + FastYCbCr::kCHalf) >> FastYCbCr::kCShift;
  if (c >= -4 && c <= 4) c = 0;
  return Clamp255(128 + c);
}

bool FindChromaMultiplier(const BYTE* table, int* mul) {
  // The slope of the table's rise from the dead zone's edge to the clamp; the vector form wants it even and
  // within 2^15 of 2^16. Tried first near the slope of the table's last entry below the clamp (any multiplier
  // that gives every entry will do), then over the whole range.
  const int lo = 2 * (1 << (FastYCbCr::kCShift - 2)), hi = 3 * (1 << (FastYCbCr::kCShift - 1));
  auto fits = [table](int m) {
    for (int d = -255; d <= 255; ++d)
      if (FastChroma(d, m) != table[d + 255]) return false;
    return true;
  };
  int top = 255;
  while (top > 0 && table[top + 255] >= 255) --top;
  const int guess = top > 0 ? ((table[top + 255] - 128) << FastYCbCr::kCShift) / top : lo;
  for (int m = std::max(lo, (guess - 1024) & ~1); m <= guess + 1024 && m < hi; m += 2) {
    if (fits(m)) {
      *mul = m;
      return true;
    }
  }
  for (int m = lo; m < hi; m += 2) {
    if (fits(m)) {
      *mul = m;
      return true;
    }
  }
  return false;
}

const FastYCbCr& GetFastYCbCr(const ColorTables& t) {
  static const FastYCbCr fast = [&t] {
    FastYCbCr f;
    f.usable = __builtin_cpu_supports("avx2") && FindLumaMultiplier(t.aiYFromR, &f.yMul[0]) &&
               FindLumaMultiplier(t.aiYFromG, &f.yMul[1]) && FindLumaMultiplier(t.aiYFromB, &f.yMul[2]) &&
               FindChromaMultiplier(t.abCbFromDiff, &f.cMul[0]) && FindChromaMultiplier(t.abCrFromDiff, &f.cMul[1]);
    for (int m : f.yMul) f.usable = f.usable && (m >> 16) < 32768;
    return f;
  }();
  return fast;
}

// Byte shuffles between three-byte pixels and planes, sixteen pixels (three 16-byte parts) at a time:
// abSplit[part][k] gathers component k's bytes of a part, abJoin[part][k] places plane k's bytes in a part.
struct PixelShuffles {
  alignas(16) BYTE abSplit[3][3][16];
  alignas(16) BYTE abJoin[3][3][16];
  PixelShuffles() {
    for (int part = 0; part < 3; ++part) {
      for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 16; ++j) {
          const int at = 3 * j + k - 16 * part;
          abSplit[part][k][j] = at >= 0 && at < 16 ? static_cast<BYTE>(at) : 0x80;
          const int n = 16 * part + j;
          abJoin[part][k][j] = n % 3 == k ? static_cast<BYTE>(n / 3) : 0x80;
        }
      }
    }
  }
};

// Thirty-two pixels into three planes of bytes; the 128-bit lanes hold pixels 0-15 and 16-31, so that one 256-bit
// shuffle serves both.
__attribute__((target("avx2"), always_inline)) inline void SplitBytes32(const PixelShuffles& s, const BYTE* in, __m256i planes[3]) {
  __m256i parts[3];
  #pragma GCC unroll 3
  for (int part = 0; part < 3; ++part) {
    parts[part] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 48 + 16 * part),
                                      reinterpret_cast<const __m128i*>(in + 16 * part));
  }
  #pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    __m256i v = _mm256_setzero_si256();
    #pragma GCC unroll 3
    for (int part = 0; part < 3; ++part) {
      v = _mm256_or_si256(v, _mm256_shuffle_epi8(parts[part], _mm256_broadcastsi128_si256(_mm_load_si128(
                                                                  reinterpret_cast<const __m128i*>(s.abSplit[part][k])))));
    }
    planes[k] = v;
  }
}

// The same as sixteen-bit lanes in two halves: pixels 0-7 and 16-23 in lo, 8-15 and 24-31 in hi.
__attribute__((target("avx2"), always_inline)) inline void SplitPixels32(const PixelShuffles& s, const BYTE* in, __m256i lo[3],
                                                    __m256i hi[3]) {
  __m256i planes[3];
  SplitBytes32(s, in, planes);
  const __m256i zero = _mm256_setzero_si256();
  #pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    lo[k] = _mm256_unpacklo_epi8(planes[k], zero);
    hi[k] = _mm256_unpackhi_epi8(planes[k], zero);
  }
}

// The planes back to three-byte pixels; sixteen-bit lanes outside 0..255 are clamped by the pack.
__attribute__((target("avx2"), always_inline)) inline void JoinPixels32(const PixelShuffles& s, const __m256i lo[3], const __m256i hi[3],
                                                   BYTE* out) {
  __m256i bytes[3];
  #pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) bytes[k] = _mm256_packus_epi16(lo[k], hi[k]);
  #pragma GCC unroll 3
  for (int part = 0; part < 3; ++part) {
    __m256i v = _mm256_setzero_si256();
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      v = _mm256_or_si256(v, _mm256_shuffle_epi8(bytes[k], _mm256_broadcastsi128_si256(_mm_load_si128(
                                                               reinterpret_cast<const __m128i*>(s.abJoin[part][k])))));
    }
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(out + 48 + 16 * part), reinterpret_cast<__m128i*>(out + 16 * part),
                         v);
  }
}

__attribute__((target("avx2"), always_inline)) inline __m256i ChromaAvx2(__m256i d, __m256i half) {
  __m256i c = _mm256_add_epi16(d, _mm256_mulhrs_epi16(d, half));
  const __m256i dead = _mm256_cmpgt_epi16(_mm256_set1_epi16(5), _mm256_abs_epi16(c));
  return _mm256_add_epi16(_mm256_andnot_si256(dead, c), _mm256_set1_epi16(128));
}

__attribute__((target("avx2"))) DWORD RgbRowToYCbCrAvx2(const FastYCbCr& f, const BYTE* in, BYTE* out,
                                                         DWORD width) {
  static const PixelShuffles shuffles;
  __m256i whole[3], fraction[3];
  #pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    whole[k] = _mm256_set1_epi16(static_cast<int16_t>(f.yMul[k] >> 16));
    fraction[k] = _mm256_set1_epi16(static_cast<int16_t>(f.yMul[k] & 0xFFFF));
  }
  const __m256i hCb = _mm256_set1_epi16(static_cast<int16_t>((f.cMul[0] - 65536) / 2));
  const __m256i hCr = _mm256_set1_epi16(static_cast<int16_t>((f.cMul[1] - 65536) / 2));
  const __m256i eight = _mm256_set1_epi16(8), max = _mm256_set1_epi16(255);
  DWORD x = 0;
  auto convert = [&](__m256i p[3]) __attribute__((target("avx2"))) {
    __m256i y = eight;
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      y = _mm256_add_epi16(y, _mm256_add_epi16(_mm256_mullo_epi16(p[k], whole[k]), _mm256_mulhi_epu16(p[k], fraction[k])));
    }
    y = _mm256_min_epi16(_mm256_srli_epi16(y, 4), max);
    const __m256i cb = ChromaAvx2(_mm256_sub_epi16(p[2], y), hCb), cr = ChromaAvx2(_mm256_sub_epi16(p[0], y), hCr);
    p[0] = y;
    p[1] = cb;
    p[2] = cr;
  };
  for (; x + 32 <= width; x += 32, in += 96, out += 96) {
    __m256i lo[3], hi[3];
    SplitPixels32(shuffles, in, lo, hi);
    convert(lo);
    convert(hi);
    JoinPixels32(shuffles, lo, hi, out);
  }
  return x;
}

void RgbRowToYCbCr(const ColorTables& t, const BYTE* in, BYTE* out, DWORD width) {
  const FastYCbCr& fast = GetFastYCbCr(t);
  DWORD x = fast.usable ? RgbRowToYCbCrAvx2(fast, in, out, width) : 0;
  for (in += 3 * x, out += 3 * x; x < width; ++x, in += 3, out += 3) RgbToYCbCr(t, in[0], in[1], in[2], out);
}

// YCbCrToRgb thirty-two pixels a step where the processor has AVX2, with the same provisos: each offset table becomes
// a multiply of d = c - 128, rounded (red, blue) or cut towards zero (the two green terms), with constants accepted
// only if they give every entry exactly. On sixteen-bit lanes a rounded multiplier is W 2^16 + 2h (even), giving
// W d + (d h + 2^14) >> 15; a cut one, negative, is -(W 2^16 + f), giving -sign(d) (W |d| + (|d| f) >> 16).
struct FastRgb {
  bool usable = false;
  int rMul = 0, bMul = 0;    // entry = (d * mul + 2^15) >> 16
  int gbMul = 0, grMul = 0;  // entry = d * mul / 2^16, cut towards zero
};

int RoundedEntry(int d, long long m) { return static_cast<int>((d * m + 32768) >> 16); }
int CutEntry(int d, long long m) {
  const long long t = d * m;
  return static_cast<int>(t < 0 ? -((-t) >> 16) : t >> 16);
}

bool FindOffsetMultiplier(const INT* table, bool bRounded, int* mul) {
  const long long guess = (static_cast<long long>(table[255] - table[0]) << 16) / 255;
  for (long long m = guess - 512; m <= guess + 512; ++m) {
    if (bRounded && m % 2 != 0) continue;
    bool all = true;
    for (int c = 0; c < 256 && all; ++c) all = (bRounded ? RoundedEntry(c - 128, m) : CutEntry(c - 128, m)) == table[c];
    if (all) {
      *mul = static_cast<int>(m);
      return true;
    }
  }
  return false;
}

// W and h of a rounded multiplier; false when h leaves 16 bits.
bool SplitRounded(int m, int* w, int* h) {
  *w = (m + 32768) >> 16;
  *h = (m - *w * 65536) / 2;
  return *h >= -16384 && *h < 16384;
}

const FastRgb& GetFastRgb(const ColorTables& t) {
  static const FastRgb fast = [&t] {
    FastRgb f;
    int w, h;
    f.usable = __builtin_cpu_supports("avx2") && FindOffsetMultiplier(t.aiRFromCr, true, &f.rMul) &&
               FindOffsetMultiplier(t.aiBFromCb, true, &f.bMul) && FindOffsetMultiplier(t.aiGFromCb, false, &f.gbMul) &&
               FindOffsetMultiplier(t.aiGFromCr, false, &f.grMul) && SplitRounded(f.rMul, &w, &h) &&
               SplitRounded(f.bMul, &w, &h) && f.gbMul < 0 && f.grMul < 0 && -f.gbMul < (1 << 22) &&
               -f.grMul < (1 << 22);
    return f;
  }();
  return fast;
}

// The two sixteen-bit factors of a rounded multiplier (W, h) or of a cut one (W, f), loaded once a row: the
// output row may alias the constants as far as the compiler knows.
struct OffsetFactors {
  __m256i whole, part;
  int w;
};

__attribute__((target("avx2"))) OffsetFactors RoundedFactors(int m) {
  int w, h;
  SplitRounded(m, &w, &h);
  return {_mm256_set1_epi16(static_cast<int16_t>(w)), _mm256_set1_epi16(static_cast<int16_t>(h)), w};
}

__attribute__((target("avx2"))) OffsetFactors CutFactors(int m) {
  const int a = -m;
  return {_mm256_set1_epi16(static_cast<int16_t>(a >> 16)), _mm256_set1_epi16(static_cast<int16_t>(a & 0xFFFF)),
          a >> 16};
}

__attribute__((target("avx2"))) inline __m256i RoundedAvx2(__m256i d, const OffsetFactors& m) {
  const __m256i part = _mm256_mulhrs_epi16(d, m.part);
  if (m.w == 1) return _mm256_add_epi16(d, part);  // red and blue: no multiply for the whole
  if (m.w == 2) return _mm256_add_epi16(_mm256_add_epi16(d, d), part);
  return _mm256_add_epi16(_mm256_mullo_epi16(d, m.whole), part);
}

__attribute__((target("avx2"))) inline __m256i CutAvx2(__m256i d, const OffsetFactors& m) {
  const __m256i absD = _mm256_abs_epi16(d);
  const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(absD, m.whole), _mm256_mulhi_epu16(absD, m.part));
  return _mm256_sign_epi16(v, _mm256_sub_epi16(_mm256_setzero_si256(), d));
}

__attribute__((target("avx2"))) DWORD YCbCrRowToRgbAvx2(const FastRgb& f, const BYTE* in, BYTE* out, DWORD width) {
  static const PixelShuffles shuffles;
  const __m256i c128 = _mm256_set1_epi16(128), eight = _mm256_set1_epi16(8);
  const OffsetFactors r = RoundedFactors(f.rMul), b = RoundedFactors(f.bMul);
  const OffsetFactors gb = CutFactors(f.gbMul), gr = CutFactors(f.grMul);
  DWORD x = 0;
  // The offsets of chrominance c (sixteen-bit lanes) for red, green and blue.
  auto offsets = [&](__m256i cb, __m256i cr, __m256i o[3]) __attribute__((target("avx2"))) {
    cb = _mm256_sub_epi16(cb, c128);
    cr = _mm256_sub_epi16(cr, c128);
    o[0] = RoundedAvx2(cr, r);
    o[1] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(CutAvx2(cb, gb), CutAvx2(cr, gr)), eight), 4);
    o[2] = RoundedAvx2(cb, b);
  };
  // Pixels in pairs with the same chrominance, as rows of horizontally subsampled images come, take the offsets
  // once a pair.
  const __m256i evens = _mm256_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 0, 0, 2, 2, 4, 4, 6, 6,
                                         8, 8, 10, 10, 12, 12, 14, 14);
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF), zero = _mm256_setzero_si256();
  for (; x + 32 <= width; x += 32, in += 96, out += 96) {
    __m256i planes[3];
    SplitBytes32(shuffles, in, planes);
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi8(planes[1], _mm256_shuffle_epi8(planes[1], evens)),
                                          _mm256_cmpeq_epi8(planes[2], _mm256_shuffle_epi8(planes[2], evens)));
    const __m256i yLo = _mm256_unpacklo_epi8(planes[0], zero), yHi = _mm256_unpackhi_epi8(planes[0], zero);
    __m256i lo[3], hi[3];
    if (_mm256_movemask_epi8(same) == -1) {
      __m256i o[3];  // pair j of each 16 pixels in lane j
      offsets(_mm256_and_si256(planes[1], lowBytes), _mm256_and_si256(planes[2], lowBytes), o);
      #pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        lo[k] = _mm256_add_epi16(yLo, _mm256_unpacklo_epi16(o[k], o[k]));
        hi[k] = _mm256_add_epi16(yHi, _mm256_unpackhi_epi16(o[k], o[k]));
      }
    } else {
      __m256i oLo[3], oHi[3];
      offsets(_mm256_unpacklo_epi8(planes[1], zero), _mm256_unpacklo_epi8(planes[2], zero), oLo);
      offsets(_mm256_unpackhi_epi8(planes[1], zero), _mm256_unpackhi_epi8(planes[2], zero), oHi);
      #pragma GCC unroll 3
      for (int k = 0; k < 3; ++k) {
        lo[k] = _mm256_add_epi16(yLo, oLo[k]);
        hi[k] = _mm256_add_epi16(yHi, oHi[k]);
      }
    }
    // Below 0 and above 255 the pack clamps.
    JoinPixels32(shuffles, lo, hi, out);
  }
  return x;
}

// The same from planes with chrominance at half the horizontal resolution, as a JPEG decoder holds 4:2:0 and
// 4:2:2 rows: each pair's offsets are taken once, and no interleaved row is built and split again.
__attribute__((target("avx2"))) DWORD YCbCrHalfChromaRowToRgbAvx2(const FastRgb& f, const BYTE* pbY, const BYTE* pbCb,
                                                                   const BYTE* pbCr, BYTE* out, DWORD width) {
  static const PixelShuffles shuffles;
  const __m256i c128 = _mm256_set1_epi16(128), eight = _mm256_set1_epi16(8), zero = _mm256_setzero_si256();
  const OffsetFactors r = RoundedFactors(f.rMul), b = RoundedFactors(f.bMul);
  const OffsetFactors gb = CutFactors(f.gbMul), gr = CutFactors(f.grMul);
  DWORD x = 0;
  for (; x + 32 <= width; x += 32, out += 96) {
    const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pbY + x));
    // Pair j of each sixteen pixels in lane j, as the interleaved form has them.
    const __m256i cb = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pbCb + (x >> 1)))), c128);
    const __m256i cr = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pbCr + (x >> 1)))), c128);
    __m256i o[3];
    o[0] = RoundedAvx2(cr, r);
    o[1] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(CutAvx2(cb, gb), CutAvx2(cr, gr)), eight), 4);
    o[2] = RoundedAvx2(cb, b);
    const __m256i yLo = _mm256_unpacklo_epi8(ys, zero), yHi = _mm256_unpackhi_epi8(ys, zero);
    __m256i lo[3], hi[3];
    #pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      lo[k] = _mm256_add_epi16(yLo, _mm256_unpacklo_epi16(o[k], o[k]));
      hi[k] = _mm256_add_epi16(yHi, _mm256_unpackhi_epi16(o[k], o[k]));
    }
    JoinPixels32(shuffles, lo, hi, out);
  }
  return x;
}

void YCbCrRowToRgb(const ColorTables& t, const BYTE* in, BYTE* out, DWORD width) {
  const FastRgb& fast = GetFastRgb(t);
  DWORD x = fast.usable ? YCbCrRowToRgbAvx2(fast, in, out, width) : 0;
  for (in += 3 * x, out += 3 * x; x < width; ++x, in += 3, out += 3) {
    int rgb[3];
    YCbCrToRgb(t, in[0], in[1], in[2], rgb);
    for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(rgb[c]);
  }
}

void MultiplyMatrix(const INT (&m)[3][3], const int* v, int* out) {
  for (int row = 0; row < 3; ++row) {
    const long long sum = static_cast<long long>(m[row][0]) * v[0] + static_cast<long long>(m[row][1]) * v[1] +
                          static_cast<long long>(m[row][2]) * v[2] + 32768;
    out[row] = Clamp255(static_cast<int>(sum >> 16));
  }
}


// Snaps near-neutral colours to exact neutrals, more eagerly towards white.
void SnapNeutral(int* y, int* cb, int* cr) {
  const int dcb = *cb > 128 ? *cb - 128 : 128 - *cb;
  const int dcr = *cr > 128 ? *cr - 128 : 128 - *cr;
  const bool below3 = dcb < 3 && dcr < 3;
  bool neutral = false;
  if (*y == 255) {
    neutral = dcb < 5 && dcr < 5;
  } else if (*y >= 241) {
    if (below3) *y = 255;
    neutral = dcb < 4 && dcr < 4;
  } else if (*y >= 231) {
    if (below3) *y = 250;
    neutral = below3;
  } else if (*y >= 221) {
    if (below3) *y = 240;
    neutral = below3;
  } else if (*y >= 61) {
    neutral = below3;
  }
  if (neutral) *cb = *cr = 128;
}

void RgbToHsl(const BYTE* in, BYTE* out) {
  const int r = in[0], g = in[1], b = in[2];
  const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const int d = mx - mn, s = mx + mn;
  out[0] = static_cast<BYTE>(s >> 1);
  if (d <= 1) {
    out[1] = out[2] = 0;
    return;
  }
  out[2] = static_cast<BYTE>(((d * 510) / (s < 256 ? s : 510 - s) + 1) >> 1);
  int h = 0, base = 0;
  if (r == mx) {
    h = g - b;
  } else if (g == mx) {
    h = b - r;
    base = 1365;
  } else {
    h = r - g;
    base = 2730;
  }
  out[1] = static_cast<BYTE>((h * 2048 / (3 * d) + 8 + base) >> 4);
}

void HslToRgb(const BYTE* in, BYTE* out) {
  const DWORD l = 64u * in[0] + 16, s = 64u * in[2];
  const DWORD h6 = 6u * in[1];
  const DWORD sector = h6 >> 8;
  DWORD fraction = h6 & 255;
  if (sector & 1) fraction = 256 - fraction;
  const DWORD t = s * l;
  DWORD v = (t + (t >> 8)) >> 14;
  if (l > 8144) v = s - v;
  const int m2 = static_cast<int>(l + v);
  const int m1 = static_cast<int>(2 * l) - m2;
  const int mid = (((m2 - m1) * static_cast<int>(fraction)) >> 8) + m1;
  const BYTE hi = static_cast<BYTE>(Clamp255((m2 + 32) >> 6));
  const BYTE lo = static_cast<BYTE>(Clamp255((m1 + 32) >> 6));
  const BYTE md = static_cast<BYTE>(Clamp255((mid + 32) >> 6));
  const BYTE order[6][3] = {{hi, md, lo}, {md, hi, lo}, {lo, hi, md}, {lo, md, hi}, {md, lo, hi}, {hi, lo, md}};
  std::memcpy(out, order[sector], 3);
}

}  // namespace

CConvertColorSpaceTransform::CConvertColorSpaceTransform() {
  for (int i = 0; i < 256; ++i) m_abGamma[i] = static_cast<BYTE>(i);
  GetColorTables();  // built by the first transform constructed, never on a row
}

TransformStatus CConvertColorSpaceTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || !Configurable()) return kStatusFatal;
  m_dwMode = static_cast<DWORD>(paqwParameters[0]);
  BuildGamma(static_cast<DWORD>(paqwParameters[1]));
  return kStatusDone;
}

void CConvertColorSpaceTransform::BuildGamma(DWORD dwGamma) {
  const double g = dwGamma == 0 ? 2.2 : dwGamma / 65536.0;
  double e = 1.0;
  if (m_dwMode == kYCbCrToLab) e = g;
  if (m_dwMode == kLabToYCbCr) e = 1.0 / g;
  for (int i = 0; i < 256; ++i) {
    if (e == 1.0) {
      m_abGamma[i] = static_cast<BYTE>(i);
      continue;
    }
    int v = static_cast<int>(255.0 * std::pow(i / 255.0, e) + 0.5);
    // A curve below 1 would shoot up from black; it rises no steeper than 4 a step.
    if (e < 1.0 && v > 4 * i) v = 4 * i;
    m_abGamma[i] = static_cast<BYTE>(Clamp255(v));
  }
}

bool CConvertColorSpaceTransform::AcceptInput(const ImageInfo& info) const {
  return info.m_lBitsPerPixel >= 1 && info.m_lBitsPerPixel <= 24 && info.m_lWidth >= 1;
}

bool CConvertColorSpaceTransform::Prepare(ImageInfo* /*pOutput*/) {
  if (!RowBytes(m_kept.m_lWidth, m_kept.m_lBitsPerPixel, &m_cbInRow)) return false;
  m_cbOutRow = m_cbInRow;
  return true;
}

void CConvertColorSpaceTransform::YCbCrToLab(const ColorTables& t, const BYTE* in, BYTE* out) const {
  int y = in[0], cb = in[1], cr = in[2];
  if (y >= 210) y = kHighlightLift[y - 210];
  SnapNeutral(&y, &cb, &cr);
  int rgb[3];
  YCbCrToRgb(t, y, cb, cr, rgb);
  for (int& c : rgb) c = m_abGamma[c];
  int xyz[3];
  MultiplyMatrix(kRgbToXyz, rgb, xyz);
  const int fy = t.aiF[xyz[1]];
  int fx = t.aiF[xyz[0]];
  int L = t.abLCode[xyz[1]];
  const int b = (fy - t.aiF[xyz[2]] + 1544) >> 4;
  if (b < 0) {
    L -= b >> 1;
    fx += 6 * b;
  }
  const int d = fx - fy;
  const int a = (3 * d - (d >> 4) + 2056) >> 4;
  out[0] = static_cast<BYTE>(Clamp255(L));
  out[1] = static_cast<BYTE>(Clamp255(a));
  out[2] = static_cast<BYTE>(Clamp255(b));
}

void CConvertColorSpaceTransform::LabToYCbCr(const ColorTables& t, const BYTE* in, BYTE* out) const {
  const int yt = t.abInverseL[in[0]];
  const int fy = (t.aiF[yt] + 8) >> 4;
  const int xyz[3] = {t.abCube[Clamp255(((in[1] * 22282 - 2819328) >> 16) + fy)], yt,
                      t.abCube[Clamp255(fy - in[2] + 96)]};
  int rgb[3];
  MultiplyMatrix(kXyzToRgb, xyz, rgb);
  RgbToYCbCr(t, m_abGamma[rgb[0]], m_abGamma[rgb[1]], m_abGamma[rgb[2]], out);
}

bool CConvertColorSpaceTransform::ConvertPixel(const BYTE* in, BYTE* out) const {
  const ColorTables& t = GetColorTables();
  switch (m_dwMode) {
    case kYCbCrToLab: YCbCrToLab(t, in, out); return true;
    case kLabToYCbCr: LabToYCbCr(t, in, out); return true;
    case kYCbCrToRgb: {
      int rgb[3];
      YCbCrToRgb(t, in[0], in[1], in[2], rgb);
      for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(rgb[c]);
      return true;
    }
    case kRgbToYCbCr: RgbToYCbCr(t, in[0], in[1], in[2], out); return true;
    case kHslToRgb: HslToRgb(in, out); return true;
    case kRgbToHsl: RgbToHsl(in, out); return true;
    case kSwapRedBlue: {
      const BYTE r = in[0];
      out[0] = in[2];
      out[1] = in[1];
      out[2] = r;
      return true;
    }
    default: return false;
  }
}

bool CConvertColorSpaceTransform::ConvertRow(const BYTE* pbIn, BYTE* pbOut) {
  if (m_kept.m_lBitsPerPixel < 24) {
    std::memcpy(pbOut, pbIn, m_cbInRow);
    return true;
  }
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  // The modes of the page conversion run their own loops, the tables taken once a row.
  const ColorTables& t = GetColorTables();
  switch (m_dwMode) {
    case kRgbToYCbCr:
      RgbRowToYCbCr(t, pbIn, pbOut, width);
      return true;
    case kYCbCrToRgb:
      YCbCrRowToRgb(t, pbIn, pbOut, width);
      return true;
    case kYCbCrToLab: {
      // A page holds far fewer colours than pixels (paper, text, smooth areas): each colour's result is kept in a
      // small direct-mapped cache, and a pixel like the one before takes its result at once.
      if (m_labCache.empty()) m_labCache.assign(kLabCacheSize, ~uint64_t{0});
      uint64_t* cache = m_labCache.data();
      uint32_t lastKey = 0xFFFFFFFFu, lastValue = 0;
      for (DWORD x = 0; x < width; ++x, pbIn += 3, pbOut += 3) {
        const uint32_t key = pbIn[0] | (uint32_t{pbIn[1]} << 8) | (uint32_t{pbIn[2]} << 16);
        if (key != lastKey) {
          uint64_t& slot = cache[((key * 2654435761u) >> 16) & (kLabCacheSize - 1)];
          if (static_cast<uint32_t>(slot >> 32) != key) {
            BYTE lab[3];
            YCbCrToLab(t, pbIn, lab);
            slot = (uint64_t{key} << 32) | lab[0] | (uint32_t{lab[1]} << 8) | (uint32_t{lab[2]} << 16);
          }
          lastKey = key;
          lastValue = static_cast<uint32_t>(slot);
        }
        pbOut[0] = static_cast<BYTE>(lastValue);
        pbOut[1] = static_cast<BYTE>(lastValue >> 8);
        pbOut[2] = static_cast<BYTE>(lastValue >> 16);
      }
      return true;
    }
    default:
      for (DWORD x = 0; x < width; ++x, pbIn += 3, pbOut += 3) {
        if (!ConvertPixel(pbIn, pbOut)) return false;
      }
      return true;
  }
}

void ConvertYCbCrRowToRgb(const BYTE* pbIn, BYTE* pbOut, DWORD dwWidth) {
  YCbCrRowToRgb(GetColorTables(), pbIn, pbOut, dwWidth);
}

void ConvertYCbCrHalfChromaRowToRgbScalar(const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr, DWORD dwWidth,
                                          BYTE* pbOut) {
  const ColorTables& t = GetColorTables();
  for (DWORD x = 0; x < dwWidth; ++x, pbOut += 3) {
    int rgb[3];
    YCbCrToRgb(t, pbY[x], pbCb[x >> 1], pbCr[x >> 1], rgb);
    for (int c = 0; c < 3; ++c) pbOut[c] = static_cast<BYTE>(rgb[c]);
  }
}

void ConvertYCbCrHalfChromaRowToRgb(const BYTE* pbY, const BYTE* pbCb, const BYTE* pbCr, DWORD dwWidth,
                                    BYTE* pbOut) {
  const ColorTables& t = GetColorTables();
  const FastRgb& fast = GetFastRgb(t);
  const DWORD x = fast.usable ? YCbCrHalfChromaRowToRgbAvx2(fast, pbY, pbCb, pbCr, pbOut, dwWidth) : 0;
  if (x < dwWidth) {
    ConvertYCbCrHalfChromaRowToRgbScalar(pbY + x, pbCb + (x >> 1), pbCr + (x >> 1), dwWidth - x, pbOut + 3 * x);
  }
}

}  // namespace ZuImagePipeline
