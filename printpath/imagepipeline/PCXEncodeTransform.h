#pragma once
// Last stage: writes one-bit or 16-level rows as a run-length coded PCX file (version 2, one or four planes).
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CPCXEncodeTransform : public CTransform {
 public:
  static constexpr DWORD kHeaderSize = 128;

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  // Codes cb bytes as maximal runs of at most 63; returns the bytes written (at most 2 × cb).
  static DWORD EncodeRuns(const BYTE* pb, DWORD cb, BYTE* pbOut);

 private:
  enum class Phase { kNew, kConfigured, kStarted, kHeaderRewritten };

  void WriteHeader(BYTE* pb, LONG lHeight) const;
  TransformStatus Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  DWORD m_dwPlanes = 0;
  DWORD m_cbPlaneLine = 0;
  DWORD m_cbInRow = 0;
  CHeapBuffer m_planes;  // the four plane lines of a 16-level row, or the inverted line of a one-bit row
  bool m_bHeaderWritten = false;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
