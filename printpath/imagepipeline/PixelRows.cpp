/*
 * Converts rows of three-byte pixels, either exchanging the outer bytes or reducing each pixel to
 * one lightened gray byte. The public functions let an SSSE3 loop handle as many pixels as its
 * whole steps cover, then pass the rest to the portable loop. Both loops must therefore compute
 * identical bytes, or a row would change visibly near its right end.
 */
#include "printpath/imagepipeline/PixelRows.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ZuImagePipeline {

void SwapFirstAndThirdPortable(const BYTE* pbIn, BYTE* pbOut, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    pbOut[3 * x] = pbIn[3 * x + 2];
    pbOut[3 * x + 1] = pbIn[3 * x + 1];
    pbOut[3 * x + 2] = pbIn[3 * x];
  }
}

void LightenedGrayPortable(const BYTE* pbIn, BYTE* pbOut, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    const unsigned c0 = std::min(pbIn[3 * x] + 25u, 255u), c1 = std::min(pbIn[3 * x + 1] + 25u, 255u),
                   c2 = std::min(pbIn[3 * x + 2] + 25u, 255u);
    // The weights add up to 16, so the shift divides by their sum and the 8 rounds. The pixel 100,
    // 200, 240 lightens to 125, 225, 255 and gives 3168 >> 4 = 198; three full components give
    // 4088 >> 4 = 255, so the result fits a byte.
    pbOut[x] = static_cast<BYTE>((5 * c0 + 9 * c1 + 2 * c2 + 8) >> 4);
  }
}

#if defined(__x86_64__)
namespace {

// Five pixels a step from a 16-byte load; the sixteenth byte stored is the next step's to overwrite, so a step
// runs only while a sixth pixel follows.
__attribute__((target("ssse3"))) size_t SwapSsse3(const BYTE* pbIn, BYTE* pbOut, size_t width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t x = 0;
  // The sixth pixel also keeps the 16-byte load and store inside the row. With width 12 the steps
  // start at 0 and 5 and 10 is returned; the portable loop then writes the last two pixels,
  // including the one spare byte stored before.
  for (; x + 6 <= width; x += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbIn + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pbOut + 3 * x), _mm_shuffle_epi8(v, order));
  }
  return x;
}

// Sixteen pixels a step: each component gathered from the three loads into one vector, then the weighted sum in
// 16-bit lanes.
__attribute__((target("ssse3"))) size_t GraySsse3(const BYTE* pbIn, BYTE* pbOut, size_t width) {
  const __m128i lighten = _mm_set1_epi8(25);
  // Byte i of component c of the sixteen pixels is at 3 i + c of the 48 bytes: which of each load holds it.
  alignas(16) static const signed char kGather[3][3][16] = {
      {{0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13}},
      {{1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14}},
      {{2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15}}};
  // An index of -1 makes the shuffle write zero, so the three partial vectors can simply be joined
  // with OR. Pixel 6 of component 0 is byte 18 of the 48, which is byte 2 of the second load.
  __m128i gather[3][3];
  for (int c = 0; c < 3; ++c)
    for (int l = 0; l < 3; ++l) gather[c][l] = _mm_load_si128(reinterpret_cast<const __m128i*>(kGather[c][l]));
  const __m128i zero = _mm_setzero_si128();
  const __m128i w0 = _mm_set1_epi16(5), w1 = _mm_set1_epi16(9), w2 = _mm_set1_epi16(2), round = _mm_set1_epi16(8);
  size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i* p = reinterpret_cast<const __m128i*>(pbIn + 3 * x);
    const __m128i l0 = _mm_loadu_si128(p), l1 = _mm_loadu_si128(p + 1), l2 = _mm_loadu_si128(p + 2);
    __m128i comp[3];
    for (int c = 0; c < 3; ++c) {
      comp[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(l0, gather[c][0]), _mm_shuffle_epi8(l1, gather[c][1])),
                             _mm_shuffle_epi8(l2, gather[c][2]));
      // The saturating add stops at 255, as the minimum in the portable form does.
      comp[c] = _mm_adds_epu8(comp[c], lighten);
    }
    // Each half widens eight pixels to 16 bits, where the largest sum, 4088, cannot overflow.
    // Packing low before high restores the pixel order.
    auto half = [&](bool high) {
      const auto widen = [&](__m128i v) { return high ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
      __m128i sum = _mm_add_epi16(_mm_mullo_epi16(widen(comp[0]), w0), _mm_mullo_epi16(widen(comp[1]), w1));
      sum = _mm_add_epi16(_mm_add_epi16(sum, _mm_mullo_epi16(widen(comp[2]), w2)), round);
      return _mm_srli_epi16(sum, 4);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pbOut + x), _mm_packus_epi16(half(false), half(true)));
  }
  return x;
}

}  // namespace

bool PixelRowsUseSsse3() {
  // The processor is asked once, on the first call, and the answer is kept.
  static const bool b = __builtin_cpu_supports("ssse3");
  return b;
}

void SwapFirstAndThird(const BYTE* pbIn, BYTE* pbOut, size_t width) {
  const size_t done = PixelRowsUseSsse3() ? SwapSsse3(pbIn, pbOut, width) : 0;
  SwapFirstAndThirdPortable(pbIn + 3 * done, pbOut + 3 * done, width - done);
}

void LightenedGray(const BYTE* pbIn, BYTE* pbOut, size_t width) {
  const size_t done = PixelRowsUseSsse3() ? GraySsse3(pbIn, pbOut, width) : 0;
  // The input advances three bytes for each finished pixel but the output only one. Without SSSE3,
  // done is 0 and this call does the whole row.
  LightenedGrayPortable(pbIn + 3 * done, pbOut + done, width - done);
}
#else
bool PixelRowsUseSsse3() { return false; }
void SwapFirstAndThird(const BYTE* pbIn, BYTE* pbOut, size_t width) { SwapFirstAndThirdPortable(pbIn, pbOut, width); }
void LightenedGray(const BYTE* pbIn, BYTE* pbOut, size_t width) { LightenedGrayPortable(pbIn, pbOut, width); }
#endif

}  // namespace ZuImagePipeline
