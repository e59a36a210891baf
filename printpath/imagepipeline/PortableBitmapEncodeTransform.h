#pragma once
// Last stage: writes rows as a binary portable bitmap ("P4"); a set bit is black, as in the pipeline.
#include "printpath/imagepipeline/FileEncodeTransform.h"

namespace ZuImagePipeline {

class CPortableBitmapEncodeTransform : public CFileEncodeTransform {
 public:
  static constexpr DWORD kHeaderCapacity = 30;

 private:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare() override;
  bool HeightFits(DWORD dwRows) const override;
  bool WriteHeader(BYTE* pb, LONG lHeight) override;
  bool EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut, DWORD* pcbProduced) override;

  // Formats the header into m_szHeader; its length.
  DWORD FormatHeader(LONG lHeight);

  char m_szHeader[kHeaderCapacity + 1] = {};
};

}  // namespace ZuImagePipeline
