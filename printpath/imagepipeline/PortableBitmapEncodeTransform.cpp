#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"

#include <cstdio>
#include <cstring>

namespace ZuImagePipeline {

namespace {

// Room for any 32-bit height, so that the header written again at the end has the length of the first.
constexpr int kHeightField = 11;

}  // namespace

bool CPortableBitmapEncodeTransform::AcceptInput(const ImageInfo& info) const {
  return info.m_lWidth >= 1 && info.m_lBitsPerPixel >= 1;
}

DWORD CPortableBitmapEncodeTransform::FormatHeader(LONG lHeight) {
  int n = 0;
  if (m_kept.m_lHeight >= 0) {
    n = std::snprintf(m_szHeader, sizeof m_szHeader, "P4\n%d\n%d\n", m_kept.m_lWidth, lHeight);
  } else {
    // Unknown at the start: the height is right-aligned in a fixed field (leading blanks separate tokens too).
    n = std::snprintf(m_szHeader, sizeof m_szHeader, "P4\n%d\n%*d\n", m_kept.m_lWidth, kHeightField, lHeight);
  }
  return n > 0 ? static_cast<DWORD>(n) : 0;
}

bool CPortableBitmapEncodeTransform::Prepare() {
  const LONG bpp = m_kept.m_lBitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  if (!RowBytes(m_kept.m_lWidth, bpp, &m_cbInRow)) return false;
  m_cbHeader = FormatHeader(m_kept.m_lHeight);
  m_cbOutputStripSize = m_cbInRow > kHeaderCapacity ? m_cbInRow : kHeaderCapacity;
  return true;
}

bool CPortableBitmapEncodeTransform::HeightFits(DWORD dwRows) const {
  return dwRows <= 0x7FFFFFFFu;
}

bool CPortableBitmapEncodeTransform::WriteHeader(BYTE* pb, LONG lHeight) {
  if (FormatHeader(lHeight) != m_cbHeader) return false;
  std::memcpy(pb, m_szHeader, m_cbHeader);
  return true;
}

bool CPortableBitmapEncodeTransform::EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut,
                                               DWORD* pcbProduced) {
  if (cbOutputCapacity < m_cbInRow) return false;
  std::memcpy(pbOut, pbIn, m_cbInRow);
  *pcbProduced = m_cbInRow;
  return true;
}

}  // namespace ZuImagePipeline
