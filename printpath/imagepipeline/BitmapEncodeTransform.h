#pragma once
// Last stage of a chain: writes its rows as an uncompressed Windows bitmap. With an unknown height the header is
// written again at offset 0 once the rows are counted.
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CBitmapEncodeTransform : public CTransform {
 public:
  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  // Slot 0 nonzero: a top-down file (negative height field).
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  // Pixels per metre from a 16.16 resolution.
  static LONG PixelsPerMetreFromResolution(LONG lResolution);

 private:
  enum class Phase { kNew, kConfigured, kStarted, kHeaderRewritten };

  void WriteHeader(BYTE* pb, LONG lHeight) const;
  TransformStatus Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  DWORD m_cbRow = 0;
  DWORD m_cbStoredRow = 0;
  DWORD m_dwColours = 0;
  DWORD m_cbHeader = 0;
  bool m_bHeaderWritten = false;
  bool m_bTopDown = false;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
