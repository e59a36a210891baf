#pragma once
// Last stage: writes rows as a binary portable bitmap ("P4"); a set bit is black, as in the pipeline.
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CPortableBitmapEncodeTransform : public CTransform {
 public:
  static constexpr DWORD kHeaderCapacity = 30;

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

 private:
  enum class Phase { kNew, kConfigured, kStarted, kHeaderRewritten };

  // Formats the header into m_szHeader; its length.
  DWORD FormatHeader(LONG lHeight);
  TransformStatus Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  DWORD m_cbRow = 0;
  char m_szHeader[kHeaderCapacity + 1] = {};
  DWORD m_cbHeader = 0;
  bool m_bHeaderWritten = false;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
