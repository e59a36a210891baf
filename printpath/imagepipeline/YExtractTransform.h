#pragma once
// Derives 8-bit gray rows from 24-bit, three-component rows.
#include "printpath/imagepipeline/RowTransform.h"

namespace ZuImagePipeline {

class CYExtractTransform : public CRowTransform {
 public:
  enum Mode : DWORD {
    kFirstComponent = 0,  // the Y of YCbCr
    kLightenedRgb = 1,    // red, green, blue, each lightened by 25
    kBgr = 2,             // blue, green, red
  };

  // Slot 0: the mode.
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;

 protected:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare(ImageInfo* pOutput) override;
  bool ConvertRow(const BYTE* pbIn, BYTE* pbOut) override;

 private:
  DWORD m_dwMode = kFirstComponent;
};

}  // namespace ZuImagePipeline
