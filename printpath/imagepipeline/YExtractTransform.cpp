/*
 * Reduces rows of three bytes per pixel to one gray byte per pixel, by the mode that SetParameters
 * stored; Prepare sets both row sizes from the kept width.
 */
#include "printpath/imagepipeline/YExtractTransform.h"

#include "printpath/imagepipeline/PixelRows.h"

namespace ZuImagePipeline {

TransformStatus CYExtractTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || !Configurable()) return kStatusFatal;
  m_dwMode = static_cast<DWORD>(paqwParameters[0]);
  return kStatusDone;
}

bool CYExtractTransform::AcceptInput(const ImageInfo& info) const {
  return info.m_lBitsPerPixel == 24 && info.m_lComponents == 3 && info.m_lWidth >= 1;
}

bool CYExtractTransform::Prepare(ImageInfo* pOutput) {
  if (!RowBytes(m_kept.m_lWidth, 24, &m_cbInRow)) return false;
  m_cbOutRow = static_cast<DWORD>(m_kept.m_lWidth);
  pOutput->m_lBitsPerPixel = 8;
  pOutput->m_lComponents = 1;
  return true;
}

bool CYExtractTransform::ConvertRow(const BYTE* pbIn, BYTE* pbOut) {
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  switch (m_dwMode) {
    case kFirstComponent:
      for (DWORD x = 0; x < width; ++x) pbOut[x] = pbIn[3 * x];
      return true;
    case kLightenedRgb:
      LightenedGray(pbIn, pbOut, width);
      return true;
    case kBgr:
      for (DWORD x = 0; x < width; ++x, pbIn += 3) {
        // The weights 2, 9 and 5 add up to 16, so adding 8 before the shift rounds to nearest and
        // white stays white: (16 * 255 + 8) >> 4 = 255.
        pbOut[x] = static_cast<BYTE>((2 * pbIn[0] + 9 * pbIn[1] + 5 * pbIn[2] + 8) >> 4);
      }
      return true;
    // SetParameters takes an unknown mode without complaint; it fails here, on the first row.
    default: return false;
  }
}

}  // namespace ZuImagePipeline
