// The scaler of GDI+ and the imaging component: separable filters, a vertical pass into one row of sums per
// destination row, then a horizontal pass; memory is one row, whatever the sizes.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/gdi/ImageCodec.h"

namespace zu::gdi {

namespace {

struct Tap {
  LONG index;
  float weight;
};

// The taps of every destination position along one axis.
struct Axis {
  std::vector<size_t> first;  // per destination position, into taps; one more at the end
  std::vector<Tap> taps;
};

double Kernel(Interpolation f, double x) {
  x = std::fabs(x);
  if (f == Interpolation::kCubic) {
    constexpr double a = -0.5;
    if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
    if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
    return 0;
  }
  return x < 1 ? 1 - x : 0;
}

void AddFiltered(Axis& axis, LONG srcSize, double centre, Interpolation f, double widen) {
  const double support = (f == Interpolation::kCubic ? 2.0 : 1.0) * widen;
  const LONG lo = static_cast<LONG>(std::floor(centre - support)) + 1;
  const LONG hi = static_cast<LONG>(std::ceil(centre + support)) - 1;
  const size_t start = axis.taps.size();
  double sum = 0;
  for (LONG j = lo; j <= hi; ++j) {
    const double w = Kernel(f, (j - centre) / widen);
    if (w == 0) continue;
    axis.taps.push_back(Tap{std::clamp<LONG>(j, 0, srcSize - 1), static_cast<float>(w)});
    sum += w;
  }
  if (axis.taps.size() == start || sum == 0) {
    axis.taps.resize(start);
    axis.taps.push_back(Tap{std::clamp<LONG>(static_cast<LONG>(std::lround(centre)), 0, srcSize - 1), 1.0f});
    return;
  }
  for (size_t i = start; i < axis.taps.size(); ++i) axis.taps[i].weight = static_cast<float>(axis.taps[i].weight / sum);
}

void AddArea(Axis& axis, LONG srcSize, double from, double to) {
  const double span = to - from;
  for (LONG j = static_cast<LONG>(std::floor(from)); j < to && j < srcSize; ++j) {
    const double overlap = std::min<double>(to, j + 1) - std::max<double>(from, j);
    if (overlap > 0) axis.taps.push_back(Tap{std::clamp<LONG>(j, 0, srcSize - 1), static_cast<float>(overlap / span)});
  }
}

// The taps of the destination positions from to to (first is indexed from `from`).
Axis MakeAxis(LONG srcSize, LONG dstSize, Interpolation f, bool prefilter, LONG from, LONG to) {
  Axis axis;
  axis.first.reserve(static_cast<size_t>(to - from) + 1);
  const double scale = static_cast<double>(srcSize) / dstSize;
  for (LONG i = from; i < to; ++i) {
    axis.first.push_back(axis.taps.size());
    if (f == Interpolation::kNearest) {
      const LONG j = static_cast<LONG>(std::floor((i + 0.5) * scale));
      axis.taps.push_back(Tap{std::clamp<LONG>(j, 0, srcSize - 1), 1.0f});
    } else if (f == Interpolation::kArea && scale > 1) {
      AddArea(axis, srcSize, i * scale, (i + 1) * scale);
    } else {
      const Interpolation kernel = f == Interpolation::kArea ? Interpolation::kLinear : f;
      const double widen = prefilter && scale > 1 ? scale : 1.0;
      AddFiltered(axis, srcSize, (i + 0.5) * scale - 0.5, kernel, widen);
    }
  }
  axis.first.push_back(axis.taps.size());
  return axis;
}

// Every position takes its own source position whole (the sizes are equal and the filter lands on the pixels).
bool IsIdentity(const Axis& axis, LONG from) {
  for (size_t i = 0; i + 1 < axis.first.size(); ++i) {
    if (axis.first[i + 1] - axis.first[i] != 1) return false;
    const Tap& t = axis.taps[axis.first[i]];
    if (t.index != from + static_cast<LONG>(i) || t.weight != 1.0f) return false;
  }
  return true;
}

// Adds weight × the row's pixels (alpha-premultiplied blue, green, red, alpha) to sums.
void AccumulateRow(const Surface& s, bool alpha, LONG y, float weight, float* sums) {
  const BYTE* row = s.Row(y);
  for (LONG x = 0; x < s.width; ++x, sums += 4) {
    BYTE b, g, r, a = 255;
    if (s.bpp == 24) {
      b = row[3 * x];
      g = row[3 * x + 1];
      r = row[3 * x + 2];
    } else if (s.bpp == 32) {
      b = row[4 * x];
      g = row[4 * x + 1];
      r = row[4 * x + 2];
      if (alpha) a = row[4 * x + 3];
    } else {
      const COLORREF c = s.Get(x, y);
      b = GetBValue(c);
      g = GetGValue(c);
      r = GetRValue(c);
    }
    const float wa = weight * (a / 255.0f);
    sums[0] += wa * b;
    sums[1] += wa * g;
    sums[2] += wa * r;
    sums[3] += weight * a;
  }
}

BYTE Clamp8(float v) { return static_cast<BYTE>(v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<int>(v + 0.5f))); }

void StorePixel(Surface& d, bool dAlpha, LONG x, LONG y, const float* p) {
  BYTE* px = d.Row(y) + static_cast<size_t>(x) * (d.bpp / 8);
  const float a = std::clamp(p[3], 0.0f, 255.0f) / 255.0f;
  const float keep = 1.0f - a;
  const float under = dAlpha ? px[3] / 255.0f : 1.0f;
  for (int c = 0; c < 3; ++c) {
    // Premultiplied source over the destination's colour.
    float v = p[c] + keep * px[c] * under;
    const float outAlpha = a + keep * under;
    if (dAlpha && outAlpha > 0) v /= outAlpha;
    px[c] = Clamp8(v);
  }
  if (dAlpha) px[3] = Clamp8(255.0f * (a + keep * under));
}


// Opaque 24-bit source over an opaque 24-bit destination: the general path's arithmetic, operation for operation
// in the same order, without its per-pixel format and alpha branches. Alpha is 255 everywhere, so its weighted sum
// is one figure per row; an identity axis skips its pass, since a single tap of weight 1 gives the value itself,
// and where the weight sum is exactly one the destination under the pixel does not show.
void ScaleOpaque24(const Surface& source, Surface& destination, const RECT& target, const Axis& xs, const Axis& ys,
                   LONG x0, LONG x1, LONG y0, LONG y1) {
  const size_t cbRow = 3 * static_cast<size_t>(source.width);
  std::vector<float> sums(cbRow);
  const bool xIdentity = IsIdentity(xs, x0 - target.left);
  for (LONG y = y0; y < y1; ++y) {
    const LONG i = y - y0;
    float alpha = 0;
    const size_t tapFirst = ys.first[i], tapEnd = ys.first[i + 1];
    const BYTE* single = nullptr;
    if (tapEnd - tapFirst == 1 && ys.taps[tapFirst].weight == 1.0f) {
      single = source.Row(ys.taps[tapFirst].index);
      alpha = 255.0f;
    } else {
      std::fill(sums.begin(), sums.end(), 0.0f);
      for (size_t t = tapFirst; t < tapEnd; ++t) {
        const BYTE* row = source.Row(ys.taps[t].index);
        const float w = ys.taps[t].weight;
        float* __restrict out = sums.data();
        for (size_t k = 0; k < cbRow; ++k) out[k] += w * row[k];
        alpha += w * 255.0f;
      }
    }
    BYTE* dst = destination.Row(y) + 3 * static_cast<size_t>(x0);
    if (xIdentity) {
      const size_t from = 3 * static_cast<size_t>(x0 - target.left), count = 3 * static_cast<size_t>(x1 - x0);
      const float a = std::clamp(alpha, 0.0f, 255.0f) / 255.0f;
      const float keep = 1.0f - a;
      if (single != nullptr) {
        std::copy_n(single + from, count, dst);
      } else if (keep == 0.0f) {
        for (size_t k = 0; k < count; ++k) dst[k] = Clamp8(sums[from + k]);
      } else {
        for (size_t k = 0; k < count; ++k) dst[k] = Clamp8(sums[from + k] + keep * dst[k]);
      }
      continue;
    }
    for (LONG x = x0; x < x1; ++x, dst += 3) {
      const LONG k = x - x0;
      float p0 = 0, p1 = 0, p2 = 0, pa = 0;
      for (size_t t = xs.first[k]; t < xs.first[k + 1]; ++t) {
        const float w = xs.taps[t].weight;
        const size_t at = 3 * static_cast<size_t>(xs.taps[t].index);
        if (single != nullptr) {
          p0 += w * static_cast<float>(single[at]);
          p1 += w * static_cast<float>(single[at + 1]);
          p2 += w * static_cast<float>(single[at + 2]);
        } else {
          p0 += w * sums[at];
          p1 += w * sums[at + 1];
          p2 += w * sums[at + 2];
        }
        pa += w * alpha;
      }
      const float a = std::clamp(pa, 0.0f, 255.0f) / 255.0f;
      const float keep = 1.0f - a;
      dst[0] = Clamp8(p0 + keep * dst[0]);
      dst[1] = Clamp8(p1 + keep * dst[1]);
      dst[2] = Clamp8(p2 + keep * dst[2]);
    }
  }
}

}  // namespace

bool Scale(const Surface& source, bool sourceAlpha, Surface& destination, bool destinationAlpha, const RECT& target,
           Interpolation interpolation, bool prefilter) {
  const LONG dstW = target.right - target.left;
  const LONG dstH = target.bottom - target.top;
  if (source.width <= 0 || source.height <= 0 || dstW <= 0 || dstH <= 0) return true;
  if (destination.bpp != 24 && destination.bpp != 32) return false;
  const LONG x0 = std::max<LONG>(0, target.left), x1 = std::min<LONG>(destination.width, target.right);
  const LONG y0 = std::max<LONG>(0, target.top), y1 = std::min<LONG>(destination.height, target.bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  try {
    // Only the positions that land inside the destination.
    const Axis xs = MakeAxis(source.width, dstW, interpolation, prefilter, x0 - target.left, x1 - target.left);
    const Axis ys = MakeAxis(source.height, dstH, interpolation, prefilter, y0 - target.top, y1 - target.top);
    if (source.bpp == 24 && !sourceAlpha && destination.bpp == 24 && !destinationAlpha) {
      ScaleOpaque24(source, destination, target, xs, ys, x0, x1, y0, y1);
      return true;
    }
    std::vector<float> sums(4 * static_cast<size_t>(source.width));
    for (LONG y = y0; y < y1; ++y) {
      const LONG i = y - y0;
      std::fill(sums.begin(), sums.end(), 0.0f);
      for (size_t t = ys.first[i]; t < ys.first[i + 1]; ++t) {
        AccumulateRow(source, sourceAlpha, ys.taps[t].index, ys.taps[t].weight, sums.data());
      }
      for (LONG x = x0; x < x1; ++x) {
        const LONG k = x - x0;
        float p[4] = {0, 0, 0, 0};
        for (size_t t = xs.first[k]; t < xs.first[k + 1]; ++t) {
          const float* s = sums.data() + 4 * static_cast<size_t>(xs.taps[t].index);
          for (int c = 0; c < 4; ++c) p[c] += xs.taps[t].weight * s[c];
        }
        StorePixel(destination, destinationAlpha, x, y, p);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace zu::gdi
