#pragma once
// First stage: reads a run-length coded PCX file of one plane (bilevel) or four planes (16 levels).
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CPCXDecodeTransform : public CTransform {
 public:
  static constexpr DWORD kHeaderSize = 128;

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus GetHeaderSize(DWORD* pcbHeader) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  // Decodes runs from pb until cbLine bytes are filled; the coded bytes used, or 0 when the input ends first.
  static DWORD DecodeRuns(const BYTE* pb, DWORD cb, BYTE* pbLine, DWORD cbLine);

 private:
  enum class Phase { kNew, kStarted, kRejected };

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  ImageInfo m_image;
  DWORD m_dwPlanes = 0;
  DWORD m_cbPlaneLine = 0;
  DWORD m_cbOutRow = 0;
  CHeapBuffer m_planes;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
