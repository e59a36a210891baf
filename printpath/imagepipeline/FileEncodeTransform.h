#pragma once
// The frame shared by the last stages that write a file: the header first, then the rows, and with a height still
// to be counted the header once more at offset 0 when the input ends. It keeps the call-order guard and the
// positions; a format gives its header and its row coding.
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CFileEncodeTransform : public CTransform {
 public:
  TransformStatus SetInputImageInfo(const ImageInfo& info) final;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) final;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) final;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos) final;

 protected:
  enum class Phase { kNew, kConfigured, kStarted, kHeaderRewritten };

  // Whether the record's format is one the file can hold.
  virtual bool AcceptInput(const ImageInfo& info) const = 0;
  // At Start: sets m_cbInRow, m_cbHeader and m_cbOutputStripSize and prepares buffers; false refuses (32).
  virtual bool Prepare() = 0;
  // Whether a header can give this many counted rows as the height.
  virtual bool HeightFits(DWORD dwRows) const = 0;
  // Writes the m_cbHeader bytes of the header for this height (negative: still to be counted); false fails (32).
  virtual bool WriteHeader(BYTE* pb, LONG lHeight) = 0;
  // Codes one row of m_cbInRow bytes into at most cbOutputCapacity bytes; false fails the row (32).
  virtual bool EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut, DWORD* pcbProduced) = 0;

  bool Configurable() const { return m_phase == Phase::kNew || m_phase == Phase::kConfigured; }

  ImageInfo m_kept;
  DWORD m_cbInRow = 0;
  DWORD m_cbHeader = 0;
  DWORD m_cbOutputStripSize = 0;

 private:
  TransformStatus Flush(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);

  Phase m_phase = Phase::kNew;
  bool m_bHeaderWritten = false;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
