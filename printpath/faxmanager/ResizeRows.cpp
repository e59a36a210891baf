/*
 * Works out which one or two source pixels, and with what weights, make a destination pixel, and
 * runs 24-bit rows through them. MakeResizeAxis describes one axis as taps; CRowScaler::Init turns
 * a horizontal axis into byte offsets and, if all its weights are integer ones, has PlanSimd look
 * for a repeating pattern. Run reads only that prepared state, so a successful Init must come
 * first. Vertical taps need no scaler: BlendRows mixes two whole rows.
 */
#include "printpath/faxmanager/ResizeRows.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ZuFax {

// The filter reaches one source pixel either way even when shrinking. From 3 to 2 the centres are
// 0.25 and 1.75, giving pixels 0 and 1 at 3/4 and 1/4, then 1 and 2 at 1/4 and 3/4. From 6 to 1
// the centre is 2.5, so just pixels 2 and 3 count.
ResizeAxis MakeResizeAxis(LONG srcSize, LONG dstSize) {
  ResizeAxis axis;
  axis.first.reserve(static_cast<size_t>(dstSize) + 1);
  axis.taps.reserve(2 * static_cast<size_t>(dstSize));
  const double scale = static_cast<double>(srcSize) / dstSize;
  for (LONG i = 0; i < dstSize; ++i) {
    axis.first.push_back(axis.taps.size());
    const double centre = (i + 0.5) * scale - 0.5;
    // Both ends are exclusive: a whole centre gives lo == hi, and no position gets more than the
    // two taps Init accepts.
    const LONG lo = static_cast<LONG>(std::floor(centre - 1.0)) + 1;
    const LONG hi = static_cast<LONG>(std::ceil(centre + 1.0)) - 1;
    const size_t start = axis.taps.size();
    double sum = 0;
    for (LONG j = lo; j <= hi; ++j) {
      const double x = std::fabs((j - centre) / 1.0);
      const double w = x < 1 ? 1 - x : 0;
      if (w == 0) continue;
      // Past the edge the border pixel is repeated, so one position can hold two taps with the
      // same index; they are not merged.
      axis.taps.push_back(ResizeTap{std::clamp<LONG>(j, 0, srcSize - 1), static_cast<float>(w)});
      sum += w;
    }
    // Leaves no position without a tap, which Init would refuse, and keeps a zero sum out of the
    // division below.
    if (axis.taps.size() == start || sum == 0) {
      axis.taps.resize(start);
      axis.taps.push_back(
          ResizeTap{std::clamp<LONG>(static_cast<LONG>(std::lround(centre)), 0, srcSize - 1), 1.0f});
    } else {
      for (size_t t = start; t < axis.taps.size(); ++t)
        axis.taps[t].weight = static_cast<float>(axis.taps[t].weight / sum);
    }
    if (axis.taps.size() - start != 1 || axis.taps[start].index != i || axis.taps[start].weight != 1.0f)
      axis.identity = false;
  }
  // Closing entry, so that first[i + 1] ends the taps of the last position too.
  axis.first.push_back(axis.taps.size());
  return axis;
}

int IntegerWeight(float w) {
  const float scaled = w * static_cast<float>(kWeightOne);  // a power of two: exact
  // Negated so that NaN also gives -1. 0.75 gives 96 and passes; 1/3 gives about 42.67 and does
  // not.
  if (!(scaled >= 0.0f && scaled <= static_cast<float>(kWeightOne)) || scaled != std::floor(scaled)) return -1;
  return static_cast<int>(scaled);
}

// Starts from cleared state, so a scaler can be set up again. After false, m_pairs holds just the
// positions before the refused one, and no row may be run.
bool CRowScaler::Init(const ResizeAxis& xs, size_t cbSourceRow) {
  m_pairs.clear();
  m_phases.clear();
  m_chunks = 0;
  m_bInteger = true;
  const size_t n = xs.first.empty() ? 0 : xs.first.size() - 1;
  m_pairs.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t count = xs.first[i + 1] - xs.first[i];
    if (count == 0 || count > 2) return false;
    // A lone tap is paired with itself at weight 0, which adds exactly nothing.
    const ResizeTap& t0 = xs.taps[xs.first[i]];
    const ResizeTap& t1 = count == 2 ? xs.taps[xs.first[i] + 1] : t0;
    Pair p{3 * static_cast<size_t>(t0.index), 3 * static_cast<size_t>(t1.index), t0.weight,
           count == 2 ? t1.weight : 0.0f, 0, 0};
    const int i0 = IntegerWeight(p.w0), i1 = IntegerWeight(p.w1);
    // One weight that is no multiple of 1/128 puts the whole axis on the float path.
    if (i0 < 0 || i1 < 0) m_bInteger = false;
    else {
      p.i0 = static_cast<uint16_t>(i0);
      p.i1 = static_cast<uint16_t>(i1);
    }
    m_pairs.push_back(p);
  }
  if (m_bInteger) PlanSimd(cbSourceRow);
  return true;
}

// Any early return leaves m_chunks at 0, and Run then takes the portable form. For 3:2 the period
// is 2 pixels and delta 9 bytes, which gives 3 phases, a 48-byte cycle and an advance of 72 source
// bytes.
void CRowScaler::PlanSimd(size_t cbSourceRow) {
  const size_t n = m_pairs.size();
  auto same = [](const Pair& a, const Pair& b, size_t d) {
    return b.at0 == a.at0 + d && b.at1 == a.at1 + d && b.i0 == a.i0 && b.i1 == a.i1;
  };
  // The shortest period of the tap pattern over the whole row.
  size_t period = 0, delta = 0;
  for (size_t p = 1; p <= 64 && p < n && period == 0; ++p) {
    if (m_pairs[p].at0 < m_pairs[0].at0) continue;
    const size_t d = m_pairs[p].at0 - m_pairs[0].at0;
    bool ok = true;
    // Clamped edge taps count too: doubling 4 pixels to 8 finds no period, because the first pair
    // has both taps on pixel 0.
    for (size_t x = 0; ok && x + p < n; ++x) ok = same(m_pairs[x], m_pairs[x + p], d);
    if (ok) {
      period = p;
      delta = d;
    }
  }
  if (period == 0) return;
  // Phases repeat after the least common multiple of 16 bytes and a period's 3 * period bytes.
  const size_t phases = 3 * period / std::gcd<size_t>(16, 3 * period);
  const size_t cycleBytes = 16 * phases;
  if (cycleBytes > 3 * n) return;
  std::vector<Phase> plan(phases);
  for (size_t c = 0; c < phases; ++c) {
    Phase& ph = plan[c];
    size_t lo = SIZE_MAX, hi = 0;
    for (size_t k = 0; k < 16; ++k) {
      const size_t o = 16 * c + k;
      const Pair& p = m_pairs[o / 3];
      lo = std::min({lo, p.at0 + o % 3, p.at1 + o % 3});
      hi = std::max({hi, p.at0 + o % 3, p.at1 + o % 3});
    }
    // A chunk sees 32 source bytes. 3:2 fits, but halving does not: its sixth pixel reads byte 33.
    if (hi - lo >= 32) return;
    ph.base = lo;
    for (size_t k = 0; k < 16; ++k) {
      const size_t o = 16 * c + k;
      const Pair& p = m_pairs[o / 3];
      const size_t s0 = p.at0 + o % 3 - lo, s1 = p.at1 + o % 3 - lo;
      // An index with the high bit set makes the byte shuffle write zero, so OR-ing the shuffles
      // of the two loads picks each byte from the one that holds it.
      ph.lo0[k] = static_cast<int8_t>(s0 < 16 ? s0 : 0x80);
      ph.hi0[k] = static_cast<int8_t>(s0 >= 16 ? s0 - 16 : 0x80);
      ph.lo1[k] = static_cast<int8_t>(s1 < 16 ? s1 : 0x80);
      ph.hi1[k] = static_cast<int8_t>(s1 >= 16 ? s1 - 16 : 0x80);
      ph.w0[k] = p.i0;
      ph.w1[k] = p.i1;
    }
  }
  const size_t advance = (cycleBytes / 3 / period) * delta;
  // Chunks while their sixteen bytes lie in the row and their two loads in the source row.
  size_t chunks = 0;
  while (16 * (chunks + 1) <= 3 * n &&
         (chunks / phases) * advance + plan[chunks % phases].base + 32 <= cbSourceRow)
    ++chunks;
  // Stored only once every phase has fitted, so a plan given up halfway is never seen by Run.
  m_phases = std::move(plan);
  m_advance = advance;
  m_chunks = chunks;
}

// Starts at any destination byte, since chunks of 16 can end inside a pixel: after 4 chunks, byte
// 64 is the second byte of pixel 21.
void CRowScaler::RunIntegerBytes(const BYTE* src, BYTE* dst, size_t fromByte) const {
  const size_t n = m_pairs.size();
  size_t x = fromByte / 3;
  // The rest of a pixel that the chunks began.
  for (size_t c = fromByte % 3; c != 0 && c < 3; ++c) {
    const Pair& p = m_pairs[x];
    // Adding half before the shift rounds as the float path does: 10 and 20 at 96 and 32 give
    // 1600, plus 64, shifted to 13, as 12.5 rounds to 13.
    const unsigned v = (p.i0 * src[p.at0 + c] + p.i1 * src[p.at1 + c] + kWeightOne / 2) >> kWeightShift;
    dst[3 * x + c] = static_cast<BYTE>(v > 255 ? 255 : v);
  }
  if (fromByte % 3 != 0) ++x;
  for (; x < n; ++x) {
    const Pair& p = m_pairs[x];
    const BYTE* a = src + p.at0;
    const BYTE* b = src + p.at1;
    BYTE* d = dst + 3 * x;
    for (int c = 0; c < 3; ++c) {
      const unsigned v = (p.i0 * a[c] + p.i1 * b[c] + kWeightOne / 2) >> kWeightShift;
      d[c] = static_cast<BYTE>(v > 255 ? 255 : v);
    }
  }
}

void CRowScaler::RunFloat(const BYTE* src, BYTE* dst) const {
  for (const Pair& p : m_pairs) {
    const BYTE* a = src + p.at0;
    const BYTE* b = src + p.at1;
    for (int c = 0; c < 3; ++c)
      dst[c] = ClampToByte(p.w0 * static_cast<float>(a[c]) + p.w1 * static_cast<float>(b[c]));
    dst += 3;
  }
}

// The sums arrive unrounded from the vertical taps, so a pass over both axes rounds once, here.
void CRowScaler::RunSums(const float* sums, BYTE* dst) const {
  for (const Pair& p : m_pairs) {
    const float* a = sums + p.at0;
    const float* b = sums + p.at1;
    for (int c = 0; c < 3; ++c) dst[c] = ClampToByte(p.w0 * a[c] + p.w1 * b[c]);
    dst += 3;
  }
}

void CRowScaler::RunPortable(const BYTE* src, BYTE* dst) const {
  if (m_bInteger) RunIntegerBytes(src, dst, 0);
  else RunFloat(src, dst);
}

// Sixteen bits suffice: even two weights of 128 on bytes of 255 make 65280 + 64. The weights must
// not be IntegerWeight's -1, and out must not overlap a or b.
void BlendRows(const BYTE* __restrict a, const BYTE* __restrict b, int w0, int w1, BYTE* __restrict out, size_t n) {
  const uint16_t u0 = static_cast<uint16_t>(w0), u1 = static_cast<uint16_t>(w1);
  for (size_t k = 0; k < n; ++k) {
    const uint16_t v = static_cast<uint16_t>(static_cast<uint16_t>(u0 * a[k]) + static_cast<uint16_t>(u1 * b[k]) +
                                             uint16_t{kWeightOne / 2}) >> kWeightShift;
    out[k] = static_cast<BYTE>(v > 255 ? 255 : v);
  }
}

#if defined(__x86_64__)
namespace {

// Call only where the processor has SSSE3. The aligned loads rely on the alignas(16) arrays of
// Phase.
__attribute__((target("ssse3"))) void ChunksSsse3(const CRowScaler::Phase* phases, size_t nPhases, size_t advance,
                                                  size_t chunks, const BYTE* src, BYTE* dst) {
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(kWeightOne / 2);
  auto load = [](const void* pv) { return _mm_load_si128(static_cast<const __m128i*>(pv)); };
  size_t c = 0;
  const BYTE* cycle = src;
  for (size_t j = 0; j < chunks; ++j, dst += 16) {
    const CRowScaler::Phase& ph = phases[c];
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cycle + ph.base));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cycle + ph.base + 16));
    const __m128i a = _mm_or_si128(_mm_shuffle_epi8(lo, load(ph.lo0)), _mm_shuffle_epi8(hi, load(ph.hi0)));
    const __m128i b = _mm_or_si128(_mm_shuffle_epi8(lo, load(ph.lo1)), _mm_shuffle_epi8(hi, load(ph.hi1)));
    auto half = [&](__m128i va, __m128i vb, const uint16_t* w0, const uint16_t* w1) {
      const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(va, load(w0)), _mm_mullo_epi16(vb, load(w1)));
      return _mm_srli_epi16(_mm_add_epi16(sum, round), kWeightShift);
    };
    const __m128i low = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), ph.w0, ph.w1);
    const __m128i high = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), ph.w0 + 8, ph.w1 + 8);
    // After the shift no value exceeds 510, so the signed-input pack saturates at 255 just as the
    // portable cap does.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
    if (++c == nPhases) {
      c = 0;
      cycle += advance;
    }
  }
}

}  // namespace

bool ResizeRowsUseSsse3() {
  static const bool b = __builtin_cpu_supports("ssse3");
  return b;
}

// m_chunks is nonzero only for integer weights, so the integer loop can finish the bytes after the
// last chunk with the same rounding.
void CRowScaler::Run(const BYTE* src, BYTE* dst) const {
  if (m_chunks != 0 && ResizeRowsUseSsse3()) {
    ChunksSsse3(m_phases.data(), m_phases.size(), m_advance, m_chunks, src, dst);
    RunIntegerBytes(src, dst, 16 * m_chunks);
    return;
  }
  RunPortable(src, dst);
}
#else
bool ResizeRowsUseSsse3() { return false; }
void CRowScaler::Run(const BYTE* src, BYTE* dst) const { RunPortable(src, dst); }
#endif

}  // namespace ZuFax
