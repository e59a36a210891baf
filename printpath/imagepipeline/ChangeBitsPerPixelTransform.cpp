/*
 * Converts rows between 1, 8, 16, 24 and 48 bits per pixel. SetParameters keeps the target depth,
 * Prepare works out both row sizes and picks a row function by source and target, and ConvertRow
 * runs it on one row at a time. A set bit is black, while in the deeper formats larger samples are
 * lighter. Colour becomes grey by a weighted sum of its three samples.
 */
#include "printpath/imagepipeline/ChangeBitsPerPixelTransform.h"

#include <cstring>

namespace ZuImagePipeline {

namespace {

// Samples are stored low byte first, whatever the byte order of the machine.
inline DWORD Sample16(const BYTE* p) { return static_cast<DWORD>(p[0] | (p[1] << 8)); }
inline void Put16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
// The weights add up to 16, so the result is 16 times the grey value, 4080 for white, and callers
// divide it down.
inline DWORD Luma8(const BYTE* p) { return 5u * p[0] + 9u * p[1] + 2u * p[2]; }
inline DWORD Luma16(const BYTE* p) { return 5u * Sample16(p) + 9u * Sample16(p + 2) + 2u * Sample16(p + 4); }
inline bool BitSet(const BYTE* row, DWORD x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Packs one bit per pixel, most significant first; the bits past the width stay 0.
template <DWORD kStep, class Black>
void PackBits(const BYTE* in, BYTE* out, DWORD width, Black black) {
  // Pixels are only ORed in, so the row must be cleared first.
  std::memset(out, 0, (width + 7) / 8);
  for (DWORD x = 0; x < width; ++x, in += kStep) {
    if (black(in)) out[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
  }
}

// Writes kSize bytes per pixel: the set-bit pixel or the clear-bit one.
template <DWORD kSize>
void UnpackBits(const BYTE* in, BYTE* out, DWORD width, const BYTE (&black)[kSize], const BYTE (&white)[kSize]) {
  for (DWORD x = 0; x < width; ++x, out += kSize) std::memcpy(out, BitSet(in, x) ? black : white, kSize);
}

void From1To8(const BYTE* in, BYTE* out, DWORD w) { UnpackBits<1>(in, out, w, {0}, {255}); }
void From1To16(const BYTE* in, BYTE* out, DWORD w) { UnpackBits<2>(in, out, w, {0, 0}, {255, 255}); }
void From1To24(const BYTE* in, BYTE* out, DWORD w) { UnpackBits<3>(in, out, w, {0, 0, 0}, {255, 255, 255}); }
void From1To48(const BYTE* in, BYTE* out, DWORD w) {
  UnpackBits<6>(in, out, w, {0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255});
}

void From8To1(const BYTE* in, BYTE* out, DWORD w) {
  // The middle value is white: 127 sets the bit, 128 leaves it clear.
  PackBits<1>(in, out, w, [](const BYTE* p) { return p[0] < 128; });
}
void From8To16(const BYTE* in, BYTE* out, DWORD w) {
  // The sample becomes the high byte over a low byte of 0. 255 gives 65280, and From16To8 gets
  // exactly 255 back.
  for (DWORD x = 0; x < w; ++x, out += 2) Put16(out, in[x] * 256u);
}
void From8To24(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
}
void From8To48(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD x = 0; x < w; ++x, out += 6) {
    for (int c = 0; c < 3; ++c) Put16(out + 2 * c, in[x] * 256u);
  }
}

void From16To1(const BYTE* in, BYTE* out, DWORD w) {
  PackBits<2>(in, out, w, [](const BYTE* p) { return Sample16(p) < 32768; });
}
void From16To8(const BYTE* in, BYTE* out, DWORD w) {
  // Takes the high byte, so the low one is cut off without rounding.
  for (DWORD x = 0; x < w; ++x) out[x] = in[2 * x + 1];
}
void From16To24(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = in[2 * x + 1];
}
void From16To48(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD x = 0; x < w; ++x, out += 6) {
    for (int c = 0; c < 3; ++c) std::memcpy(out + 2 * c, in + 2 * x, 2);
  }
}

void From24To1(const BYTE* in, BYTE* out, DWORD w) {
  // Pure green gives 9 * 255 / 16 = 143 and stays white; pure red gives 79 and turns black.
  PackBits<3>(in, out, w, [](const BYTE* p) { return Luma8(p) / 16 < 128; });
}
void From24To8(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD x = 0; x < w; ++x, in += 3) out[x] = static_cast<BYTE>(Luma8(in) / 16);
}
void From24To16(const BYTE* in, BYTE* out, DWORD w) {
  // Luma8 already carries a factor of 16, so another 16 reaches the scale of From8To16 and keeps
  // the fraction. A pixel of 1, 0, 0 gives 80, where going through 8 bits would give 0.
  for (DWORD x = 0; x < w; ++x, in += 3, out += 2) Put16(out, Luma8(in) * 16);
}
void From24To48(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD i = 0; i < 3 * w; ++i, out += 2) Put16(out, in[i] * 256u);
}

void From48To1(const BYTE* in, BYTE* out, DWORD w) {
  PackBits<6>(in, out, w, [](const BYTE* p) { return Luma16(p) / 16 < 32768; });
}
void From48To8(const BYTE* in, BYTE* out, DWORD w) {
  // 4096 is 16 for the weights times 256 to drop the low byte; white, 1048560, gives 255.
  for (DWORD x = 0; x < w; ++x, in += 6) out[x] = static_cast<BYTE>(Luma16(in) / 4096);
}
void From48To16(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD x = 0; x < w; ++x, in += 6, out += 2) Put16(out, Luma16(in) / 16);
}
void From48To24(const BYTE* in, BYTE* out, DWORD w) {
  for (DWORD i = 0; i < 3 * w; ++i) out[i] = in[2 * i + 1];
}

// The result serves as both row and column of kTable in Prepare, so the two orders must match.
int DepthIndex(LONG bpp) {
  switch (bpp) {
    case 1: return 0;
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 48: return 4;
    default: return -1;
  }
}

}  // namespace

TransformStatus CChangeBitsPerPixelTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || !Configurable()) return kStatusFatal;
  m_wTarget = static_cast<WORD>(paqwParameters[0]);
  return kStatusDone;
}

bool CChangeBitsPerPixelTransform::AcceptInput(const ImageInfo& info) const {
  // Prepare uses the index of this depth without a check, so an unknown depth has to be refused
  // here.
  return DepthIndex(info.m_lBitsPerPixel) >= 0 && (info.m_lComponents == 1 || info.m_lComponents == 3) &&
         info.m_lWidth >= 1;
}

bool CChangeBitsPerPixelTransform::Prepare(ImageInfo* pOutput) {
  static constexpr RowFunction kTable[5][5] = {
      {nullptr, From1To8, From1To16, From1To24, From1To48},
      {From8To1, nullptr, From8To16, From8To24, From8To48},
      {From16To1, From16To8, nullptr, From16To24, From16To48},
      {From24To1, From24To8, From24To16, nullptr, From24To48},
      {From48To1, From48To8, From48To16, From48To24, nullptr},
  };
  const LONG target = m_wTarget;
  if (!RowBytes(m_kept.m_lWidth, m_kept.m_lBitsPerPixel, &m_cbInRow) ||
      !RowBytes(m_kept.m_lWidth, target, &m_cbOutRow)) {
    return false;
  }
  const int from = DepthIndex(m_kept.m_lBitsPerPixel);
  const int to = DepthIndex(target);
  // The pointer is null for equal depths and for an unknown target; ConvertRow tells the two apart
  // by comparing the depths.
  m_pfnRow = to >= 0 ? kTable[from][to] : nullptr;
  pOutput->m_lBitsPerPixel = target;
  // Targets of 1, 8 and 16 bits are grey with one component; 24 and 48 have three.
  pOutput->m_lComponents = target < 24 ? 1 : 3;
  return true;
}

bool CChangeBitsPerPixelTransform::ConvertRow(const BYTE* pbIn, BYTE* pbOut) {
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  if (m_pfnRow != nullptr) {
    m_pfnRow(pbIn, pbOut, width);
  } else if (m_kept.m_lBitsPerPixel == m_wTarget) {
    // Equal depths have equal row sizes, so the output size also fits the input row.
    std::memcpy(pbOut, pbIn, m_cbOutRow);
  } else {
    std::memset(pbOut, 0, m_cbOutRow);  // a depth the table does not know: defined, if empty, rows
  }
  return true;
}

}  // namespace ZuImagePipeline
