#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"

#include <cmath>
#include <cstring>

#include "printpath/imagepipeline/ColorTables.h"

namespace ZuImagePipeline {

namespace {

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

void CConvertColorSpaceTransform::YCbCrToLab(const BYTE* in, BYTE* out) const {
  const ColorTables& t = GetColorTables();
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

void CConvertColorSpaceTransform::LabToYCbCr(const BYTE* in, BYTE* out) const {
  const ColorTables& t = GetColorTables();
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
    case kYCbCrToLab: YCbCrToLab(in, out); return true;
    case kLabToYCbCr: LabToYCbCr(in, out); return true;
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
  for (DWORD x = 0; x < width; ++x, pbIn += 3, pbOut += 3) {
    if (!ConvertPixel(pbIn, pbOut)) return false;
  }
  return true;
}

}  // namespace ZuImagePipeline
