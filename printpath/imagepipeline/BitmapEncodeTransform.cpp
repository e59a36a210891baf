/*
 * Writes pipeline rows as a bitmap file: a header with a grey colour table where the depth needs
 * one, then rows padded to 4 bytes. Prepare fixes the sizes that WriteHeader and EncodeRow work
 * with, so it must succeed before either. Rows keep the order in which they arrive; top-down only
 * changes the sign of the height field.
 */
#include "printpath/imagepipeline/BitmapEncodeTransform.h"

#include <cmath>
#include <cstring>

#include "printpath/imagepipeline/LittleEndian.h"

namespace ZuImagePipeline {

LONG CBitmapEncodeTransform::PixelsPerMetreFromResolution(LONG lResolution) {
  // The factor is 39.37 / 65536, the reverse of the decoder's: 19660800, or 300 in 16.16, gives
  // 11811.
  return static_cast<LONG>(std::trunc(lResolution * 0.000600738525390625 + 0.5));
}

TransformStatus CBitmapEncodeTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || !Configurable()) return kStatusFatal;
  m_bTopDown = paqwParameters[0] != 0;
  return kStatusDone;
}

bool CBitmapEncodeTransform::AcceptInput(const ImageInfo& info) const {
  return info.m_lWidth >= 1 && info.m_lBitsPerPixel >= 1;
}

bool CBitmapEncodeTransform::Prepare() {
  const LONG bpp = m_kept.m_lBitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  if (!RowBytes(m_kept.m_lWidth, bpp, &m_cbInRow)) return false;
  m_cbStoredRow = (m_cbInRow + 3) & ~3u;
  m_dwColours = bpp == 24 ? 0 : (1u << bpp);
  m_cbHeader = 54 + 4 * m_dwColours;
  // The strip has to hold the header as well as a row. An 8-bit image 100 pixels wide has rows of
  // 100 bytes but a header of 1078.
  m_cbOutputStripSize = m_cbStoredRow > m_cbHeader ? m_cbStoredRow : m_cbHeader;
  // The file-size field must hold every row of a known height.
  DWORD cbPixels = 0;
  return m_kept.m_lHeight <= 0 || (MultiplyFits(m_cbStoredRow, static_cast<DWORD>(m_kept.m_lHeight), &cbPixels) &&
                                   cbPixels <= 0xFFFFFFFFu - m_cbHeader);
}

bool CBitmapEncodeTransform::HeightFits(DWORD dwRows) const {
  // The height field is a signed 32-bit number, and a count within this limit can also be negated
  // for a top-down file.
  return dwRows <= 0x7FFFFFFFu;
}

bool CBitmapEncodeTransform::WriteHeader(BYTE* pb, LONG lHeight) {
  const DWORD dwRows = lHeight > 0 ? static_cast<DWORD>(lHeight) : 0;
  const DWORD cbImage = m_cbStoredRow * dwRows;  // checked at Start, or counted rows that were written
  // Fields not written below stay 0, among them the compression field, where 0 means uncompressed,
  // and the fourth byte of each colour.
  std::memset(pb, 0, m_cbHeader);
  WriteLE16(pb + 0, 0x4D42);
  WriteLE32(pb + 2, cbImage + m_cbHeader);
  WriteLE32(pb + 10, m_cbHeader);
  WriteLE32(pb + 14, 40);
  WriteLE32(pb + 18, static_cast<DWORD>(m_kept.m_lWidth));
  WriteLE32(pb + 22, static_cast<DWORD>(m_bTopDown ? -lHeight : lHeight));
  WriteLE16(pb + 26, 1);
  WriteLE16(pb + 28, static_cast<DWORD>(m_kept.m_lBitsPerPixel));
  WriteLE32(pb + 34, cbImage);
  WriteLE32(pb + 38, static_cast<DWORD>(PixelsPerMetreFromResolution(m_kept.m_lXResolution)));
  WriteLE32(pb + 42, static_cast<DWORD>(PixelsPerMetreFromResolution(m_kept.m_lYResolution)));
  BYTE* entry = pb + 54;
  // Deeper tables are even grey ramps: with 16 colours entry 5 is 5 * 255 / 15 = 85.
  for (DWORD i = 0; i < m_dwColours; ++i, entry += 4) {
    // One bit: 0 is white and 1 black, as the pipeline's bilevel rows mean them.
    const BYTE level = m_dwColours == 2 ? (i == 0 ? 255 : 0) : static_cast<BYTE>(i * 255 / (m_dwColours - 1));
    entry[0] = entry[1] = entry[2] = level;
  }
  return true;
}

bool CBitmapEncodeTransform::EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut, DWORD* pcbProduced) {
  if (cbOutputCapacity < m_cbStoredRow) return false;
  if (m_kept.m_lBitsPerPixel == 24) {
    const BYTE* s = pbIn;
    BYTE* d = pbOut;
    for (LONG x = 0; x < m_kept.m_lWidth; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  } else {
    std::memcpy(pbOut, pbIn, m_cbInRow);
  }
  // Clears the padding so that no old buffer contents reach the file.
  std::memset(pbOut + m_cbInRow, 0, m_cbStoredRow - m_cbInRow);
  *pcbProduced = m_cbStoredRow;
  return true;
}

}  // namespace ZuImagePipeline
