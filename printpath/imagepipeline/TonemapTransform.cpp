/*
 * Maps packed rows through a 256-entry curve, one row per call, with no state carried from row to
 * row. SetParameters copies the curve and notes whether it changes anything, Prepare fixes one
 * byte count for both input and output, and ConvertRow picks the mapping for the depth. Color
 * pixels are shifted as a whole by the change in their luminance, unless the curve is limited to
 * the first channel.
 */
#include "printpath/imagepipeline/TonemapTransform.h"

#include <cstring>

namespace ZuImagePipeline {

namespace {

inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
inline int Sample16(const BYTE* p) { return p[0] | (p[1] << 8); }
inline void Put16(BYTE* p, int v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

}  // namespace

TransformStatus CTonemapTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || !Configurable()) return kStatusFatal;
  const BYTE* table = reinterpret_cast<const BYTE*>(static_cast<UINT_PTR>(paqwParameters[0]));
  if (table == nullptr) return kStatusFatal;  // no curve given
  std::memcpy(m_abTone, table, sizeof m_abTone);
  m_bFirstChannelOnly = static_cast<DWORD>(paqwParameters[1]) != 0;
  m_bIdentity = true;
  for (int v = 0; v < 256; ++v) m_bIdentity = m_bIdentity && m_abTone[v] == v;
  return kStatusDone;
}

bool CTonemapTransform::AcceptInput(const ImageInfo& info) const {
  return info.m_lBitsPerPixel >= 2 && info.m_lWidth >= 1;
}

bool CTonemapTransform::Prepare(ImageInfo* /*pOutput*/) {
  if (!RowBytes(m_kept.m_lWidth, m_kept.m_lBitsPerPixel, &m_cbInRow)) return false;
  m_cbOutRow = m_cbInRow;
  return true;
}

void CTonemapTransform::Map24(const BYTE* in, BYTE* out, DWORD width) const {
  for (DWORD x = 0; x < width; ++x, in += 3, out += 3) {
    if (m_bFirstChannelOnly) {
      out[0] = m_abTone[in[0]];
      out[1] = in[1];
      out[2] = in[2];
      continue;
    }
    // The shift of the luminance is added to every channel, so the hue stays.
    const int y = (5 * in[0] + 9 * in[1] + 2 * in[2]) >> 4;
    // The weights add up to 16, so y stays within 0..255 and can index the table. For 200, 100,
    // 50, y is 2000 >> 4 = 125; a curve giving 145 there yields 220, 120, 70.
    const int d = m_abTone[y] - y;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(Clamp(in[c] + d, 255));
  }
}

void CTonemapTransform::Map48(const BYTE* in, BYTE* out, DWORD pixels) const {
  for (DWORD x = 0; x < pixels; ++x, in += 6, out += 6) {
    const int s0 = Sample16(in), s1 = Sample16(in + 2), s2 = Sample16(in + 4);
    const int v = m_bFirstChannelOnly ? s0 : (5 * s0 + 9 * s1 + 2 * s2) >> 4;
    const int hi = v >> 8, lo = v & 255;
    const int a = m_abTone[hi];
    // Level 255 has no next entry, so its own value serves twice and the slope there is zero.
    const int b = hi == 255 ? a : m_abTone[hi + 1];
    // Interpolates between two entries: v = 32832 is entry 128 plus 64/256, and entries 130 and
    // 132 give 2 * 64 + 33280 - 32832 = 576.
    const int d = (b - a) * lo + a * 256 - v;
    Put16(out, Clamp(s0 + d, 65535));
    Put16(out + 2, m_bFirstChannelOnly ? s1 : Clamp(s1 + d, 65535));
    Put16(out + 4, m_bFirstChannelOnly ? s2 : Clamp(s2 + d, 65535));
  }
}

bool CTonemapTransform::ConvertRow(const BYTE* pbIn, BYTE* pbOut) {
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  // The identity curve (the default contrast) leaves a level, and in 24 bits a luminance shift, at zero.
  if (m_bIdentity && (m_kept.m_lBitsPerPixel == 8 || m_kept.m_lBitsPerPixel == 24)) {
    // 48-bit rows do not qualify: the flat step at level 255 lets even this curve turn 65535 into
    // 65280.
    std::memcpy(pbOut, pbIn, m_cbInRow);
    return true;
  }
  switch (m_kept.m_lBitsPerPixel) {
    case 8:
      for (DWORD x = 0; x < width; ++x) pbOut[x] = m_abTone[pbIn[x]];
      return true;
    case 24: Map24(pbIn, pbOut, width); return true;
    default:
      // Other depths are read as 48-bit pixels: as many whole ones as the row holds, the rest copied.
      std::memcpy(pbOut, pbIn, m_cbInRow);
      Map48(pbIn, pbOut, m_cbInRow / 6);
      return true;
  }
}

}  // namespace ZuImagePipeline
