#pragma once
// Converts rows between 1, 8, 16, 24 and 48 bits per pixel (16-bit samples little-endian; gray from colour by the
// weights 5, 9, 2 sixteenths).
#include "printpath/imagepipeline/RowTransform.h"

namespace ZuImagePipeline {

class CChangeBitsPerPixelTransform : public CRowTransform {
 public:
  // Slot 0, low 16 bits: the target bits per pixel.
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;

 protected:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare(ImageInfo* pOutput) override;
  bool ConvertRow(const BYTE* pbIn, BYTE* pbOut) override;

 private:
  using RowFunction = void (*)(const BYTE* in, BYTE* out, DWORD width);

  WORD m_wTarget = 0;
  RowFunction m_pfnRow = nullptr;  // null: a target outside the table, rows are all zero
};

}  // namespace ZuImagePipeline
