#pragma once
// The frame shared by the transforms that convert exactly one row per call: the kept input record, the row sizes,
// the running positions, and the call-order guard (Start before rows, configuration before Start).
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CRowTransform : public CTransform {
 public:
  TransformStatus SetInputImageInfo(const ImageInfo& info) final;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) final;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) final;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) final;

 protected:
  enum class Phase { kNew, kConfigured, kStarted };

  // Whether the record's format is one the transform converts.
  virtual bool AcceptInput(const ImageInfo& info) const = 0;
  // At Start: sets the changed words of the output record (a copy of the kept one), m_cbInRow and m_cbOutRow, and
  // prepares tables and buffers; false refuses (32).
  virtual bool Prepare(ImageInfo* pOutput) = 0;
  // Converts one row of m_cbInRow bytes into m_cbOutRow bytes; false fails the row (32).
  virtual bool ConvertRow(const BYTE* pbIn, BYTE* pbOut) = 0;

  bool Configurable() const { return m_phase != Phase::kStarted; }

  ImageInfo m_kept;
  Phase m_phase = Phase::kNew;
  DWORD m_cbInRow = 0;
  DWORD m_cbOutRow = 0;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
