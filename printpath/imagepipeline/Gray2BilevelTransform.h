#pragma once
// Turns 8-bit gray rows into one-bit rows (set = black) by a fixed threshold, or by error diffusion when the
// threshold is 0.
#include "printpath/imagepipeline/RowTransform.h"

namespace ZuImagePipeline {

class CGray2BilevelTransform : public CRowTransform {
 public:
  // Slot 0: the threshold, 0 to 255 (0: error diffusion).
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;

 protected:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare(ImageInfo* pOutput) override;
  bool ConvertRow(const BYTE* pbIn, BYTE* pbOut) override;

 private:
  void Threshold(const BYTE* in, BYTE* out) const;
  void Diffuse(const BYTE* in, BYTE* out);

  BYTE m_bThreshold = 0;
  CHeapBuffer m_errors;  // one signed 16-bit entry per column: what the row above passes down
};

// One row by the threshold t: bit set (black) where the level is below t, the first pixel in the top bit of the
// first byte; (width + 7) / 8 bytes. The row form takes sixteen pixels a step where SSE2 is there; the portable
// one is the reference the tests hold it to.
void ThresholdRow(const BYTE* in, BYTE* out, DWORD width, BYTE t);
void ThresholdRowPortable(const BYTE* in, BYTE* out, DWORD width, BYTE t);

}  // namespace ZuImagePipeline
