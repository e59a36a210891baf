/*
 * Writes pipeline rows as PCX, reversing what the decoder does. Prepare fixes the row sizes and
 * allocates the plane buffer that EncodeRow needs; EncodeRow rearranges each row into plane lines
 * there and run-length codes them as one stretch. WriteHeader depends on the sizes from Prepare
 * too, so Prepare has to come first.
 */
#include "printpath/imagepipeline/PCXEncodeTransform.h"

#include <cstring>

#include "printpath/imagepipeline/LittleEndian.h"

namespace ZuImagePipeline {

namespace {

constexpr DWORD kMaxRun = 63;
constexpr LONG kMaxCoordinate = 0xFFFF;  // window fields are 16-bit

}  // namespace

DWORD CPCXEncodeTransform::EncodeRuns(const BYTE* pb, DWORD cb, BYTE* pbOut) {
  BYTE* d = pbOut;
  DWORD i = 0;
  while (i < cb) {
    const BYTE v = pb[i];
    DWORD run = 1;
    while (run < kMaxRun && i + run < cb && pb[i + run] == v) ++run;
    // A single byte of 0xC0 or more would be read as a count, so it gets a count of 1: 41 41 41 C5
    // becomes C3 41 C1 C5.
    if (run > 1 || v >= 0xC0) *d++ = static_cast<BYTE>(0xC0 | run);
    *d++ = v;
    i += run;
  }
  return static_cast<DWORD>(d - pbOut);
}

bool CPCXEncodeTransform::AcceptInput(const ImageInfo& info) const {
  return (info.m_lBitsPerPixel == 1 || info.m_lBitsPerPixel == 4) && info.m_lWidth >= 1;
}

bool CPCXEncodeTransform::Prepare() {
  // The header's window and line length are 16-bit: a larger page cannot be described.
  if (m_kept.m_lWidth > kMaxCoordinate + 1 || m_kept.m_lHeight > kMaxCoordinate + 1) return false;
  m_dwPlanes = static_cast<DWORD>(m_kept.m_lBitsPerPixel);
  m_cbPlaneLine = (static_cast<DWORD>(m_kept.m_lWidth) + 7) / 8;
  m_cbInRow = m_dwPlanes == 1 ? m_cbPlaneLine : static_cast<DWORD>(m_kept.m_lWidth);
  m_cbHeader = kHeaderSize;
  const DWORD cbCodedRow = 2 * m_dwPlanes * m_cbPlaneLine;
  m_cbOutputStripSize = cbCodedRow > kHeaderSize ? cbCodedRow : kHeaderSize;
  return m_planes.Allocate(m_dwPlanes * m_cbPlaneLine);
}

bool CPCXEncodeTransform::HeightFits(DWORD dwRows) const {
  // The header stores the last row's index, so 65536 rows still fit as 0xFFFF.
  return dwRows <= static_cast<DWORD>(kMaxCoordinate) + 1;
}

bool CPCXEncodeTransform::WriteHeader(BYTE* pb, LONG lHeight) {
  std::memset(pb, 0, kHeaderSize);
  pb[0] = 0x0A;
  pb[1] = 2;
  pb[2] = 1;
  pb[3] = 1;
  WriteLE16(pb + 8, static_cast<DWORD>(m_kept.m_lWidth - 1));
  // An unknown height is stored as 0, the same as a height of one row.
  WriteLE16(pb + 10, lHeight >= 1 ? static_cast<DWORD>(lHeight - 1) : 0);
  WriteLE16(pb + 12, static_cast<DWORD>(m_kept.m_lXResolution) >> 16);
  WriteLE16(pb + 14, static_cast<DWORD>(m_kept.m_lYResolution) >> 16);
  BYTE* map = pb + 16;
  for (DWORD i = 0; i < 16; ++i, map += 3) {
    BYTE level = 0;
    if (m_dwPlanes == 1) {
      level = i == 1 ? 255 : 0;
    } else {
      // Entry i is the gray that a pixel byte with i in its high half stands for, so 15 gives 240,
      // not 255.
      level = static_cast<BYTE>(16 * i);
    }
    map[0] = map[1] = map[2] = level;
  }
  pb[65] = static_cast<BYTE>(m_dwPlanes);
  WriteLE16(pb + 66, m_cbPlaneLine);
  return true;
}

bool CPCXEncodeTransform::EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut, DWORD* pcbProduced) {
  BYTE* planes = m_planes.Data();
  if (m_dwPlanes == 1) {
    // In PCX a set bit is white.
    for (DWORD i = 0; i < m_cbPlaneLine; ++i) planes[i] = static_cast<BYTE>(~pbIn[i]);
  } else {
    // The loop below only sets bits, so those of the previous row must be cleared first.
    std::memset(planes, 0, 4 * m_cbPlaneLine);
    for (DWORD x = 0; x < m_cbInRow; ++x) {
      const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
      for (DWORD k = 0; k < 4; ++k) {
        // Bit 4 of the pixel goes to plane 0 and bit 7 to plane 3; the low four bits are ignored.
        if (pbIn[x] & (0x10 << k)) planes[k * m_cbPlaneLine + x / 8] |= mask;
      }
    }
  }
  // The coded line may take twice its size: a smaller output area is coded aside and checked.
  const DWORD cbLine = m_dwPlanes * m_cbPlaneLine;
  if (cbOutputCapacity >= 2 * cbLine) {
    *pcbProduced = EncodeRuns(planes, cbLine, pbOut);
    return true;
  }
  CHeapBuffer coded;
  if (!coded.Allocate(2 * cbLine)) return false;
  // Coding aside means that a row too long for the caller's area fails before pbOut is touched.
  const DWORD cb = EncodeRuns(planes, cbLine, coded.Data());
  if (cb > cbOutputCapacity) return false;
  std::memcpy(pbOut, coded.Data(), cb);
  *pcbProduced = cb;
  return true;
}

}  // namespace ZuImagePipeline
