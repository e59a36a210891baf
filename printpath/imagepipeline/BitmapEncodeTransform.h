#pragma once
// Last stage of a chain: writes its rows as an uncompressed Windows bitmap. With an unknown height the header is
// written again at offset 0 once the rows are counted.
#include "printpath/imagepipeline/FileEncodeTransform.h"

namespace ZuImagePipeline {

class CBitmapEncodeTransform : public CFileEncodeTransform {
 public:
  // Slot 0 nonzero: a top-down file (negative height field).
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;

  // Pixels per metre from a 16.16 resolution.
  static LONG PixelsPerMetreFromResolution(LONG lResolution);

 private:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare() override;
  bool HeightFits(DWORD dwRows) const override;
  bool WriteHeader(BYTE* pb, LONG lHeight) override;
  bool EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut, DWORD* pcbProduced) override;

  DWORD m_cbStoredRow = 0;
  DWORD m_dwColours = 0;
  bool m_bTopDown = false;
};

}  // namespace ZuImagePipeline
