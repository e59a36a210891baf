#include "printpath/imagepipeline/Gray2BilevelTransform.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZuImagePipeline {

namespace {

// Levels in 12.4 fixed point while diffusing.
constexpr int kMidGray = 128 * 16;
constexpr int kWhite = 255 * 16;

}  // namespace

TransformStatus CGray2BilevelTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || !Configurable()) return kStatusFatal;
  const DWORD threshold = static_cast<DWORD>(paqwParameters[0]);
  if (threshold > 255) return kStatusFatal;
  m_bThreshold = static_cast<BYTE>(threshold);
  return kStatusDone;
}

bool CGray2BilevelTransform::AcceptInput(const ImageInfo& info) const {
  return info.m_lWidth >= 1 && info.m_lBitsPerPixel == 8 && info.m_lComponents == 1;
}

bool CGray2BilevelTransform::Prepare(ImageInfo* pOutput) {
  if (!RowBytes(m_kept.m_lWidth, 8, &m_cbInRow)) return false;
  m_cbOutRow = (m_cbInRow + 7) / 8;
  if (m_bThreshold == 0 && !m_errors.Allocate(static_cast<size_t>(m_cbInRow) * sizeof(SHORT))) return false;
  pOutput->m_lBitsPerPixel = 1;
  return true;
}

void ThresholdRowPortable(const BYTE* in, BYTE* out, DWORD width, BYTE t) {
  DWORD x = 0;
  for (DWORD i = 0; i < width / 8; ++i, x += 8) {
    const BYTE* p = in + x;
    out[i] = static_cast<BYTE>(((p[0] < t) << 7) | ((p[1] < t) << 6) | ((p[2] < t) << 5) | ((p[3] < t) << 4) |
                               ((p[4] < t) << 3) | ((p[5] < t) << 2) | ((p[6] < t) << 1) | (p[7] < t));
  }
  if (x < width) {
    BYTE last = 0;
    for (DWORD k = 0; x < width; ++x, ++k) last |= static_cast<BYTE>((in[x] < t) << (7 - k));
    out[width / 8] = last;
  }
}

void ThresholdRow(const BYTE* in, BYTE* out, DWORD width, BYTE t) {
  DWORD x = 0;
#if defined(__SSE2__)
  // Sixteen pixels a step: t - p saturates to 0 exactly where p >= t; the byte mask's bits come lowest pixel
  // first and are turned to the row's order (first pixel in the top bit) by a table.
  static const auto kReversed = [] {
    std::array<BYTE, 256> r{};
    for (int v = 0; v < 256; ++v)
      for (int b = 0; b < 8; ++b) r[v] |= static_cast<BYTE>(((v >> b) & 1) << (7 - b));
    return r;
  }();
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(t)), zero = _mm_setzero_si128();
  for (; x + 16 <= width; x += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const int white = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(threshold, p), zero));
    const int black = ~white & 0xFFFF;
    out[x / 8] = kReversed[black & 0xFF];
    out[x / 8 + 1] = kReversed[black >> 8];
  }
#endif
  ThresholdRowPortable(in + x, out + x / 8, width - x, t);
}

void CGray2BilevelTransform::Threshold(const BYTE* in, BYTE* out) const { ThresholdRow(in, out, m_cbInRow, m_bThreshold); }

void CGray2BilevelTransform::Diffuse(const BYTE* in, BYTE* out) {
  const int width = static_cast<int>(m_cbInRow);
  SHORT* err = reinterpret_cast<SHORT*>(m_errors.Data());
  std::memset(out, 0, m_cbOutRow);
  int carry1 = 0, carry2 = 0;  // this row's shares for the next and second next pixel
  // Shares gathered for the next row: columns x − 1, x, x + 1 (x + 2 starts fresh at each pixel).
  int left = 0, here = 0, right = 0;
  for (int x = 0; x < width; ++x) {
    const int v = 16 * in[x] + err[x] + carry1;
    int e = v;
    if (v >= kMidGray) {
      e = v - kWhite;
    } else {
      out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
    const int q = e - (e >> 4);
    const int r = q & 255;
    const int a = q >> 2, b = q >> 3, c = q >> 4;
    carry1 = carry2 + a + r;
    carry2 = b;
    left += c - r;
    here += c + b;
    right += a - r;
    const int twoRight = b + r;
    // Column x − 1 has every share now, and its pixel has read the old entry.
    if (x > 0) err[x - 1] = static_cast<SHORT>(left);
    left = here;
    here = right;
    right = twoRight;
  }
  err[width - 1] = static_cast<SHORT>(left);
}

bool CGray2BilevelTransform::ConvertRow(const BYTE* pbIn, BYTE* pbOut) {
  if (m_bThreshold == 0) {
    Diffuse(pbIn, pbOut);
  } else {
    Threshold(pbIn, pbOut);
  }
  return true;
}

}  // namespace ZuImagePipeline
