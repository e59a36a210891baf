#pragma once
// Applies a 256-entry tone curve to 8-bit, 24-bit and 48-bit rows.
#include "printpath/imagepipeline/RowTransform.h"

namespace ZuImagePipeline {

class CTonemapTransform : public CRowTransform {
 public:
  // Slot 0: address of a 256-byte tone table (copied here); slot 1: nonzero maps the first channel only.
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;

 protected:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare(ImageInfo* pOutput) override;
  bool ConvertRow(const BYTE* pbIn, BYTE* pbOut) override;

 private:
  void Map24(const BYTE* in, BYTE* out, DWORD width) const;
  void Map48(const BYTE* in, BYTE* out, DWORD pixels) const;

  BYTE m_abTone[256] = {};
  bool m_bFirstChannelOnly = false;
  bool m_bIdentity = false;  // the curve maps every level to itself: 8- and 24-bit rows pass unchanged
};

}  // namespace ZuImagePipeline
